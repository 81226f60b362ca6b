/*
 * Provides Diffie-Hellman key agreement over a fixed 1024-bit group and AES-128-CBC encryption
 * with the agreed key. The constructor draws a private exponent and computes the public value.
 * agree checks the peer's public value, computes the shared number and derives a 16-byte AES key
 * from it through HKDF with SHA-256. encrypt and decrypt use that key, so they are meaningful only
 * after agree returned true. The numbers and the key live in Keys behind a pointer and are
 * released or wiped in the destructor.
 */
#include "settings/secretservicecipher_linux.h"

#include <gcrypt.h>

#include <cstring>

namespace {

// RFC 2409, section 6.2: the Second Oakley Group.
constexpr const char *kPrimeHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1"
    "29024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245"
    "E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
    "FFFFFFFFFFFFFFFF";
constexpr unsigned kGenerator = 2;
constexpr size_t kPrimeBytes = 128;
constexpr size_t kKeyBytes = 16;
constexpr size_t kBlockBytes = 16;

void InitializeOnce()
{
    // The static lambda runs only on the first call, and thread-safely, so later ciphers skip
    // initialization.
    static const bool initialized = [] {
        // Another library of the process may have done it already.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            // Locked memory needs a privilege the program does not have;
            // the keys are wiped by hand instead.
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    Q_UNUSED(initialized)
}

gcry_mpi_t Prime()
{
    gcry_mpi_t prime = nullptr;
    gcry_mpi_scan(&prime, GCRYMPI_FMT_HEX, kPrimeHex, 0, nullptr);
    return prime;
}

QByteArray Unsigned(gcry_mpi_t value, size_t width = 0)
{
    size_t length = 0;
    // This first print, with no buffer, only asks for the length of the minimal big-endian form.
    gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &length, value);
    QByteArray bytes(qsizetype(std::max(length, width)), '\0');
    // Left-padded to the width: both sides hash the same number of bytes.
    auto *start = reinterpret_cast<unsigned char *>(bytes.data()) + (bytes.size() - qsizetype(length));
    // Example: a number whose top byte is zero prints in 127 bytes and, with width 128, lands
    // after one leading zero byte.
    gcry_mpi_print(GCRYMPI_FMT_USG, start, length, nullptr, value);
    return bytes;
}

QByteArray HmacSha256(const QByteArray &key, const QByteArray &data)
{
    gcry_mac_hd_t mac = nullptr;
    QByteArray out(32, '\0');
    size_t length = size_t(out.size());
    if (gcry_mac_open(&mac, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0)
        return {};
    const bool done = gcry_mac_setkey(mac, key.constData(), size_t(key.size())) == 0
        && gcry_mac_write(mac, data.constData(), size_t(data.size())) == 0
        && gcry_mac_read(mac, out.data(), &length) == 0;
    gcry_mac_close(mac);
    return done ? out : QByteArray();
}

// RFC 5869 with an empty salt (a block of zeros) and empty info; one block
// of output is all an AES-128 key needs.
QByteArray Hkdf(const QByteArray &material)
{
    // The extract step keys HMAC with 32 zero bytes, the SHA-256 hash length. With empty info, the
    // first expand block is HMAC(prk, 0x01).
    QByteArray prk = HmacSha256(QByteArray(32, '\0'), material);
    QByteArray block = HmacSha256(prk, QByteArray(1, '\x01'));
    prk.fill('\0');
    // An HMAC failure yields an empty block and so an empty key, which agree reports as false
    // through its size check.
    if (block.isEmpty())
        return {};
    QByteArray key = block.left(kKeyBytes);
    block.fill('\0');
    return key;
}

} // namespace

struct SecretServiceCipher::Keys {
    gcry_mpi_t prime = nullptr;
    gcry_mpi_t secret = nullptr;
    gcry_mpi_t exchanged = nullptr;
    QByteArray aesKey;
};

SecretServiceCipher::SecretServiceCipher() : m_keys(new Keys)
{
    InitializeOnce();
    m_keys->prime = Prime();
    m_keys->secret = gcry_mpi_snew(kPrimeBytes * 8);
    // Below 2^1023 and so below the prime; zero would give away the key.
    do {
        gcry_mpi_randomize(m_keys->secret, kPrimeBytes * 8 - 1, GCRY_STRONG_RANDOM);
    } while (gcry_mpi_cmp_ui(m_keys->secret, 1) <= 0);
    m_keys->exchanged = gcry_mpi_new(kPrimeBytes * 8);
    gcry_mpi_t generator = gcry_mpi_set_ui(nullptr, kGenerator);
    // The public value is 2^secret mod p, which publicKey returns as minimal unsigned bytes.
    gcry_mpi_powm(m_keys->exchanged, generator, m_keys->secret, m_keys->prime);
    gcry_mpi_release(generator);
}

SecretServiceCipher::~SecretServiceCipher()
{
    // gcry_mpi_release wipes what gcry_mpi_snew allocated.
    gcry_mpi_release(m_keys->secret);
    gcry_mpi_release(m_keys->exchanged);
    gcry_mpi_release(m_keys->prime);
    m_keys->aesKey.fill('\0');
    delete m_keys;
}

QByteArray SecretServiceCipher::publicKey() const
{
    return Unsigned(m_keys->exchanged);
}

bool SecretServiceCipher::agree(const QByteArray &servicePublicKey)
{
    // A value longer than the prime's 128 bytes cannot be a valid peer key and is refused before
    // parsing.
    if (servicePublicKey.isEmpty() || size_t(servicePublicKey.size()) > kPrimeBytes)
        return false;
    gcry_mpi_t peer = nullptr;
    if (gcry_mpi_scan(&peer, GCRYMPI_FMT_USG, servicePublicKey.constData(),
                      size_t(servicePublicKey.size()), nullptr)
        != 0)
        return false;
    // 1 and p - 1 (and anything outside) would make the secret guessable.
    gcry_mpi_t highest = gcry_mpi_new(0);
    gcry_mpi_sub_ui(highest, m_keys->prime, 1);
    const bool valid = gcry_mpi_cmp_ui(peer, 1) > 0 && gcry_mpi_cmp(peer, highest) < 0;
    gcry_mpi_release(highest);
    if (!valid) {
        gcry_mpi_release(peer);
        return false;
    }
    gcry_mpi_t shared = gcry_mpi_snew(kPrimeBytes * 8);
    gcry_mpi_powm(shared, peer, m_keys->secret, m_keys->prime);
    gcry_mpi_release(peer);
    // Padded to the full 128 bytes so the derived key does not depend on how many leading zero
    // bytes the shared number has.
    QByteArray material = Unsigned(shared, kPrimeBytes);
    gcry_mpi_release(shared);
    m_keys->aesKey = Hkdf(material);
    material.fill('\0');
    return m_keys->aesKey.size() == qsizetype(kKeyBytes);
}

SecretServiceCipher::Sealed SecretServiceCipher::encrypt(const QByteArray &plain) const
{
    Sealed sealed;
    sealed.parameters.resize(kBlockBytes);
    gcry_randomize(sealed.parameters.data(), kBlockBytes, GCRY_STRONG_RANDOM);
    // Example: a 5-byte input gets 11 bytes of value 11, and a 16-byte input gets a whole extra
    // block of sixteen 16s, so there is always padding to strip.
    const qsizetype padding = qsizetype(kBlockBytes) - plain.size() % qsizetype(kBlockBytes);
    sealed.value = plain + QByteArray(padding, char(padding));
    gcry_cipher_hd_t cipher = nullptr;
    const bool done = gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) == 0
        && gcry_cipher_setkey(cipher, m_keys->aesKey.constData(), kKeyBytes) == 0
        && gcry_cipher_setiv(cipher, sealed.parameters.constData(), kBlockBytes) == 0
        && gcry_cipher_encrypt(cipher, sealed.value.data(), size_t(sealed.value.size()), nullptr, 0)
            == 0;
    gcry_cipher_close(cipher);
    // On any failure the partly encrypted buffer is wiped and an empty Sealed is returned.
    if (!done) {
        sealed.value.fill('\0');
        return {};
    }
    return sealed;
}

std::optional<QByteArray> SecretServiceCipher::decrypt(const QByteArray &parameters,
                                                       const QByteArray &value) const
{
    // CBC needs whole blocks and a 16-byte IV, so anything else is refused before any decryption.
    if (parameters.size() != qsizetype(kBlockBytes) || value.isEmpty()
        || value.size() % qsizetype(kBlockBytes) != 0)
        return std::nullopt;
    QByteArray plain = value;
    gcry_cipher_hd_t cipher = nullptr;
    const bool done = gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) == 0
        && gcry_cipher_setkey(cipher, m_keys->aesKey.constData(), kKeyBytes) == 0
        && gcry_cipher_setiv(cipher, parameters.constData(), kBlockBytes) == 0
        && gcry_cipher_decrypt(cipher, plain.data(), size_t(plain.size()), nullptr, 0) == 0;
    gcry_cipher_close(cipher);
    // After a failed decryption, a padding of 0 makes the check below fail, so the buffer is wiped
    // and nothing is returned.
    const int padding = done ? static_cast<unsigned char>(plain.back()) : 0;
    bool padded = padding >= 1 && padding <= int(kBlockBytes);
    // Each of the last padding bytes must equal the count, e.g. a final 03 needs 03 03 03.
    for (int index = 1; padded && index <= padding; ++index)
        padded = static_cast<unsigned char>(plain.at(plain.size() - index)) == padding;
    if (!padded) {
        plain.fill('\0');
        return std::nullopt;
    }
    plain.chop(padding);
    return plain;
}
