// The Secret Service (freedesktop.org) spoken to directly over the session
// bus. A library for it would bring GLib's object system and a crypto
// library into every start for three calls; the "plain" session suffices
// because the bus connection stays within the user's session.
#include "settings/secretbackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// A prompt path of "/" means that no prompt is needed.
const QString kNoPrompt = QStringLiteral("/");
const QString kLockedError = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");
const QString kContentType = QStringLiteral("text/plain; charset=utf8");

// The attributes QtKeychain gives its entries, so that entries of earlier
// versions are found and these can be read by them.
const QString kEntryAttribute = QStringLiteral("user");
const QString kServiceAttribute = QStringLiteral("server");
const QString kTypeAttribute = QStringLiteral("type");
const QString kTextType = QStringLiteral("plaintext");
const QString kSchemaAttribute = QStringLiteral("xdg:schema");
const QString kSchema = QStringLiteral("org.qt.keychain");

// Unanswered calls end with NoAnswer after this; an unlock prompt waits for
// the user as long as it takes.
constexpr int kCallTimeoutMs = 25000;

using Result = SecretStore::Result;
using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

// The secret as the service passes it: (session, parameters, value, content type).
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Secret)

namespace {

void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

Result ResultOf(const QDBusError &error)
{
    // Refused for good in this run; anything else (a service not started
    // yet, a locked keyring, no answer in time) may pass.
    return error.type() == QDBusError::AccessDenied ? Result::Unavailable : Result::NoAnswer;
}

// One operation on the store: a chain of calls that ends in exactly one
// answer. It deletes itself once answered.
class SecretCall : public QObject {
    Q_OBJECT
public:
    SecretCall(const QString &service, SecretStore::ReadDone done)
        : m_bus(QDBusConnection::sessionBus()), m_service(service), m_done(std::move(done))
    {
    }

    void read(const QString &entry)
    {
        openSession([this, entry] {
            findUnlocked(entry, [this](const Paths &items) {
                if (items.isEmpty())
                    return finish(Result::NotFound);
                call(items.first().path(), kItemInterface, QStringLiteral("GetSecret"),
                     {QVariant::fromValue(m_session)}, [this](const QList<QVariant> &reply) {
                         const Secret secret = qdbus_cast<Secret>(reply.value(0));
                         finish(Result::Ok, QString::fromUtf8(secret.value));
                     });
            });
        });
    }

    void write(const QString &entry, const QString &password)
    {
        openSession([this, entry, password] { createItem(entry, password, true); });
    }

    void remove(const QString &entry)
    {
        findUnlocked(entry, [this](const Paths &items) { deleteEach(items); });
    }

private slots:
    void promptCompleted(bool dismissed, const QDBusVariant &)
    {
        if (!m_done)
            return;
        m_bus.disconnect(kService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                         SLOT(promptCompleted(bool, QDBusVariant)));
        auto next = std::exchange(m_afterPrompt, {});
        // Dismissed: the user refused, and asking again would only ask him again.
        if (dismissed)
            finish(Result::Unavailable);
        else
            next();
    }

private:
    using Next = std::function<void(const QList<QVariant> &reply)>;

    void call(const QString &path, const QString &interface, const QString &method,
              const QList<QVariant> &arguments, Next next,
              std::function<bool(const QDBusError &)> handled = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, next = std::move(next), handled = std::move(handled)](
                    QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    const QDBusMessage reply = finished->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage)
                        next(reply.arguments());
                    else if (!handled || !handled(QDBusError(reply)))
                        finish(ResultOf(QDBusError(reply)));
                });
    }

    void openSession(std::function<void()> next)
    {
        call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))},
             [this, next = std::move(next)](const QList<QVariant> &reply) {
                 m_session = reply.value(1).value<QDBusObjectPath>();
                 next();
             });
    }

    // The items of the entry, unlocked first where they are locked (the
    // service may ask the user for the keyring's password).
    void findUnlocked(const QString &entry, std::function<void(const Paths &)> next)
    {
        const Attributes attributes{{kEntryAttribute, entry}, {kServiceAttribute, m_service}};
        call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
             {QVariant::fromValue(attributes)},
             [this, entry, next = std::move(next)](const QList<QVariant> &reply) {
                 const Paths unlocked = qdbus_cast<Paths>(reply.value(0));
                 const Paths locked = qdbus_cast<Paths>(reply.value(1));
                 if (locked.isEmpty())
                     return next(unlocked);
                 unlock(locked, [this, entry, next] { findUnlocked(entry, next); });
             });
    }

    void unlock(const Paths &objects, std::function<void()> next)
    {
        call(kServicePath, kServiceInterface, QStringLiteral("Unlock"),
             {QVariant::fromValue(objects)},
             [this, next = std::move(next)](const QList<QVariant> &reply) {
                 promptIfNeeded(reply.value(1).value<QDBusObjectPath>(), next);
             });
    }

    void createItem(const QString &entry, const QString &password, bool unlockFirstIfLocked)
    {
        const Attributes attributes{{kEntryAttribute, entry},
                                    {kServiceAttribute, m_service},
                                    {kTypeAttribute, kTextType},
                                    {kSchemaAttribute, kSchema}};
        const QVariantMap properties{
            {QStringLiteral("org.freedesktop.Secret.Item.Label"),
             m_service + QStringLiteral(": ") + entry},
            {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
             QVariant::fromValue(attributes)},
        };
        const Secret secret{m_session, {}, password.toUtf8(), kContentType};
        call(
            kDefaultCollection, kCollectionInterface, QStringLiteral("CreateItem"),
            {properties, QVariant::fromValue(secret), true},
            [this](const QList<QVariant> &reply) {
                promptIfNeeded(reply.value(1).value<QDBusObjectPath>(),
                               [this] { finish(Result::Ok); });
            },
            [this, entry, password, unlockFirstIfLocked](const QDBusError &error) {
                if (!unlockFirstIfLocked || error.name() != kLockedError)
                    return false;
                unlock({QDBusObjectPath(kDefaultCollection)},
                       [this, entry, password] { createItem(entry, password, false); });
                return true;
            });
    }

    void deleteEach(Paths items)
    {
        if (items.isEmpty())
            return finish(Result::Ok);
        const QString item = items.takeFirst().path();
        call(item, kItemInterface, QStringLiteral("Delete"), {},
             [this, items](const QList<QVariant> &reply) {
                 promptIfNeeded(reply.value(0).value<QDBusObjectPath>(),
                                [this, items] { deleteEach(items); });
             });
    }

    void promptIfNeeded(const QDBusObjectPath &prompt, std::function<void()> next)
    {
        if (prompt.path().isEmpty() || prompt.path() == kNoPrompt)
            return next();
        m_prompt = prompt.path();
        m_afterPrompt = std::move(next);
        m_bus.connect(kService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                      SLOT(promptCompleted(bool, QDBusVariant)));
        // No window of ours to put the prompt over.
        call(m_prompt, kPromptInterface, QStringLiteral("Prompt"), {QString()},
             [](const QList<QVariant> &) {});
    }

    void finish(Result result, const QString &password = {})
    {
        if (!m_done)
            return;
        if (!m_session.path().isEmpty()) {
            m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session.path(),
                                                           kSessionInterface,
                                                           QStringLiteral("Close")));
        }
        std::exchange(m_done, {})(result, password);
        deleteLater();
    }

    QDBusConnection m_bus;
    QString m_service;
    SecretStore::ReadDone m_done;
    QDBusObjectPath m_session;
    QString m_prompt;
    std::function<void()> m_afterPrompt;
};

class SecretServiceBackend : public SecretBackend {
public:
    explicit SecretServiceBackend(const QString &service) : m_service(service) { RegisterTypes(); }

    bool reachable() const override { return QDBusConnection::sessionBus().isConnected(); }

    void read(const QString &entry, SecretStore::ReadDone done) override
    {
        (new SecretCall(m_service, std::move(done)))->read(entry);
    }

    void write(const QString &entry, const QString &password, SecretStore::ReadDone done) override
    {
        (new SecretCall(m_service, std::move(done)))->write(entry, password);
    }

    void remove(const QString &entry, SecretStore::ReadDone done) override
    {
        (new SecretCall(m_service, std::move(done)))->remove(entry);
    }

private:
    QString m_service;
};

} // namespace

std::shared_ptr<SecretBackend> CreateSecretBackend(const QString &service)
{
    return std::make_shared<SecretServiceBackend>(service);
}

#include "keychainsecretstore_linux.moc"
