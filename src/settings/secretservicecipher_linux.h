#pragma once

#include <QByteArray>
#include <optional>

// The encrypted session of the Secret Service,
// "dh-ietf1024-sha256-aes128-cbc-pkcs7": a Diffie-Hellman exchange in the
// 1024-bit MODP group of RFC 2409, the shared secret (as many bytes as the
// prime) turned into an AES-128 key by HKDF-SHA256 without salt or info,
// and each secret sent AES-128-CBC encrypted with PKCS #7 padding and a
// fresh random IV as its parameters. The primitives are libgcrypt's, which
// the process has loaded anyway (Qt Core needs libsystemd, which needs it).
//
// The keys are wiped when the object goes.
class SecretServiceCipher {
public:
    static constexpr const char *kAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

    SecretServiceCipher();
    ~SecretServiceCipher();
    SecretServiceCipher(const SecretServiceCipher &) = delete;
    SecretServiceCipher &operator=(const SecretServiceCipher &) = delete;

    // Our public key, big-endian, as OpenSession takes it.
    QByteArray publicKey() const;
    // Derives the session key from the service's public key. False when the
    // key is no valid group element.
    bool agree(const QByteArray &servicePublicKey);

    struct Sealed {
        QByteArray parameters; // the IV
        QByteArray value;
    };
    Sealed encrypt(const QByteArray &plain) const;
    // Nothing when the IV, the length or the padding is wrong.
    std::optional<QByteArray> decrypt(const QByteArray &parameters, const QByteArray &value) const;

private:
    struct Keys;
    Keys *m_keys;
};
