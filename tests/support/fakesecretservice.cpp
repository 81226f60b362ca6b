/*
 * Serves the Secret Service D-Bus calls the tests' client makes, as a virtual object that answers
 * for every path under /org/freedesktop/secrets on a bus connection of its own. handleMessage
 * counts each call by member name and sends one reply. Its helpers read and change one shared item
 * (attributes, secret, content type, present and locked flags), the cipher of the latest session,
 * and whether a prompt is open. Tests set unlocking before setItem, because setItem derives the
 * locked flag from it. OpenSession decides whether GetSecret encrypts and CreateItem decrypts, and
 * Unlock opens a prompt that Prompt or Dismiss later completes with a Completed signal.
 */
#include "fakesecretservice.h"

#include "settings/secretservicecipher_linux.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kItemPath = QStringLiteral("/org/freedesktop/secrets/collection/fake/1");
const QString kSessionPath = QStringLiteral("/org/freedesktop/secrets/session/1");
const QString kPromptPath = QStringLiteral("/org/freedesktop/secrets/prompt/1");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// The Secret Service's way of saying that no prompt is needed.
const QString kNoPrompt = QStringLiteral("/");

using Paths = QList<QDBusObjectPath>;
using Attributes = QMap<QString, QString>;

// Mirrors the protocol's secret structure and is marshalled in this field order: session path,
// algorithm parameters, value, content type.
struct FakeSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FakeSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets FakeSecret travel in a QVariant, which QVariant::fromValue and qdbus_cast below need.
Q_DECLARE_METATYPE(FakeSecret)

FakeSecretService::FakeSecretService()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("fake-secret-service")))
{
    // Registered before any message is handled, since replies and qdbus_cast marshal these types.
    qDBusRegisterMetaType<FakeSecret>();
    qDBusRegisterMetaType<Attributes>();
}

FakeSecretService::~FakeSecretService()
{
    // Unregisters the object tree and the name before dropping the named connection, so the next
    // test's fake can take both again.
    m_bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    m_bus.unregisterService(kName);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-secret-service"));
}

bool FakeSecretService::start()
{
    // SubPath routes the item, session and prompt paths under the root to this object; the name is
    // requested only if the object was registered.
    return m_bus.registerVirtualObject(kRoot, this, QDBusConnection::SubPath)
        && m_bus.registerService(kName);
}

void FakeSecretService::setItem(const QMap<QString, QString> &attributes, const QByteArray &secret,
                                const QString &contentType)
{
    m_attributes = attributes;
    m_secret = secret;
    m_contentType = contentType;
    m_hasItem = true;
    // Every mode except NotNeeded starts locked, so Unlock decides what happens next.
    m_locked = unlocking != Unlocking::NotNeeded;
}

QString FakeSecretService::introspect(const QString &) const
{
    return {};
}

bool FakeSecretService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    // Counted before dispatch, so unknown methods and refused calls also appear in calls.
    ++calls[member];
    QDBusMessage reply;
    if (member == u"OpenSession") {
        reply = openSession(message);
    } else if (member == u"SearchItems") {
        reply = searchItems(message);
    } else if (member == u"Unlock") {
        reply = unlock(message);
    } else if (member == u"GetSecret") {
        reply = getSecret(message);
    } else if (member == u"CreateItem") {
        reply = createItem(message);
    } else if (member == u"Delete") {
        m_hasItem = false;
        reply = message.createReply(QVariant::fromValue(QDBusObjectPath(kNoPrompt)));
    } else if (member == u"Prompt" || member == u"Dismiss") {
        // The method reply goes out before completePrompt emits Completed, and the early return
        // keeps a second reply from being sent.
        connection.send(message.createReply());
        completePrompt(member == u"Dismiss");
        return true;
    } else if (member == u"Close") {
        reply = message.createReply();
    } else {
        reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    }
    connection.send(reply);
    return true;
}

QDBusMessage FakeSecretService::openSession(const QDBusMessage &message)
{
    const QString algorithm = message.arguments().value(0).toString();
    // A plain session drops any earlier cipher, so GetSecret and CreateItem then pass secrets
    // through unchanged.
    if (algorithm == u"plain") {
        m_cipher.reset();
        lastSessionEncrypted = false;
        return message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                    QVariant::fromValue(QDBusObjectPath(kSessionPath))});
    }
    if (refusesEncryption || algorithm != QLatin1String(SecretServiceCipher::kAlgorithm))
        return message.createErrorReply(QDBusError::NotSupported, algorithm);
    const QByteArray clientKey =
        message.arguments().value(1).value<QDBusVariant>().variant().toByteArray();
    m_cipher = std::make_unique<SecretServiceCipher>();
    // A client key the cipher cannot agree with is refused, and lastSessionEncrypted keeps its
    // earlier value.
    if (!m_cipher->agree(clientKey))
        return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("bad key"));
    lastSessionEncrypted = true;
    return message.createReply({QVariant::fromValue(QDBusVariant(m_cipher->publicKey())),
                                QVariant::fromValue(QDBusObjectPath(kSessionPath))});
}

QDBusMessage FakeSecretService::searchItems(const QDBusMessage &message)
{
    const auto wanted = qdbus_cast<Attributes>(message.arguments().value(0));
    // With no item nothing matches; with one, every wanted attribute must equal the item's, and a
    // missing attribute reads as an empty string.
    bool matches = m_hasItem;
    for (auto it = wanted.begin(); matches && it != wanted.end(); ++it)
        matches = m_attributes.value(it.key()) == it.value();
    const Paths found = matches ? Paths{QDBusObjectPath(kItemPath)} : Paths{};
    // The reply lists unlocked paths first, then locked ones; while the item is locked, a match
    // lands in the second list.
    return message.createReply({QVariant::fromValue(m_locked ? Paths{} : found),
                                QVariant::fromValue(m_locked ? found : Paths{})});
}

QDBusMessage FakeSecretService::unlock(const QDBusMessage &message)
{
    const auto objects = qdbus_cast<Paths>(message.arguments().value(0));
    switch (unlocking) {
    case Unlocking::NotNeeded:
    case Unlocking::WithoutPrompt:
        m_locked = false;
        // Echoes the requested paths as unlocked, with no prompt.
        return message.createReply(
            {QVariant::fromValue(objects), QVariant::fromValue(QDBusObjectPath(kNoPrompt))});
    case Unlocking::StaysLocked:
        return message.createReply(
            {QVariant::fromValue(Paths{}), QVariant::fromValue(QDBusObjectPath(kNoPrompt))});
    case Unlocking::PromptUnlocks:
    case Unlocking::PromptFails:
    case Unlocking::PromptHangs:
        // The item stays locked until completePrompt runs; Unlock itself reports nothing unlocked.
        m_promptOpen = true;
        return message.createReply(
            {QVariant::fromValue(Paths{}), QVariant::fromValue(QDBusObjectPath(kPromptPath))});
    }
    return {};
}

void FakeSecretService::completePrompt(bool dismissed)
{
    // Under PromptHangs a Prompt leaves the prompt open, but a Dismiss still ends it; without an
    // open prompt, both do nothing.
    if (!m_promptOpen || (!dismissed && unlocking == Unlocking::PromptHangs))
        return;
    m_promptOpen = false;
    Paths unlocked;
    // Only an undismissed PromptUnlocks unlocks the item; PromptFails completes with an empty
    // list.
    if (!dismissed && unlocking == Unlocking::PromptUnlocks) {
        m_locked = false;
        unlocked.append(QDBusObjectPath(kItemPath));
    }
    QDBusMessage completed =
        QDBusMessage::createSignal(kPromptPath, kPromptInterface, QStringLiteral("Completed"));
    // Completed carries the dismissed flag and the unlocked paths, wrapped in a variant.
    completed << dismissed << QVariant::fromValue(QDBusVariant(QVariant::fromValue(unlocked)));
    m_bus.send(completed);
}

QDBusMessage FakeSecretService::getSecret(const QDBusMessage &message)
{
    // Only the one item path can be read, and only while the item exists.
    if (!m_hasItem || message.path() != kItemPath)
        return message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"),
                                        message.path());
    if (m_locked)
        return message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                        message.path());
    // Without a cipher the secret goes out as it is, with empty parameters.
    FakeSecret secret{QDBusObjectPath(kSessionPath), {}, m_secret, m_contentType};
    if (m_cipher) {
        const SecretServiceCipher::Sealed sealed = m_cipher->encrypt(m_secret);
        secret.parameters = sealed.parameters;
        secret.value = sealed.value;
    }
    return message.createReply(QVariant::fromValue(secret));
}

QDBusMessage FakeSecretService::createItem(const QDBusMessage &message)
{
    const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(0));
    const auto secret = qdbus_cast<FakeSecret>(message.arguments().value(1));
    // Recorded before decryption, so tests can check what actually crossed the bus.
    lastSentValue = secret.value;
    std::optional<QByteArray> plain = secret.value;
    if (m_cipher)
        plain = m_cipher->decrypt(secret.parameters, secret.value);
    // A value the session cipher cannot decrypt is refused, and the stored item stays unchanged.
    if (!plain)
        return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("bad secret"));
    m_attributes = qdbus_cast<Attributes>(
        properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
    m_secret = *plain;
    m_contentType = secret.contentType;
    m_hasItem = true;
    // A created item is always unlocked and needs no prompt.
    m_locked = false;
    return message.createReply({QVariant::fromValue(QDBusObjectPath(kItemPath)),
                                QVariant::fromValue(QDBusObjectPath(kNoPrompt))});
}
