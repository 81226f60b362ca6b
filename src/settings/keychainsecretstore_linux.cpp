// The Secret Service (freedesktop.org) spoken to directly over the session
// bus. A library for it would bring GLib's object system into every start
// for three calls. Secrets cross the bus encrypted (SecretServiceCipher);
// the "plain" session is used only with a service that refuses that.
#include "settings/secretbackend.h"

#include "settings/passwordrules.h"
#include "settings/secretservicecipher_linux.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
// CreateItem goes to this alias path, and a locked create unlocks this same path once.
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// A prompt path of "/" means that no prompt is needed.
const QString kNoPrompt = QStringLiteral("/");
// ResultOf maps this error name to Locked, and createItem takes it as the cue for its one unlock
// attempt.
const QString kLockedError = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");
const QString kPlainAlgorithm = QStringLiteral("plain");
// Sent with every secret written; IsText accepts it on read because it allows "utf8" as well as
// "utf-8".
const QString kContentType = QStringLiteral("text/plain; charset=utf8");

// The attributes QtKeychain gives its entries, so that entries of earlier
// versions are found and these can be read by them.
const QString kEntryAttribute = QStringLiteral("user");
// search matches on entry and this attribute only. The type and schema attributes below are added
// when an item is created, so items carrying only user and server are still found.
const QString kServiceAttribute = QStringLiteral("server");
const QString kTypeAttribute = QStringLiteral("type");
const QString kTextType = QStringLiteral("plaintext");
const QString kSchemaAttribute = QStringLiteral("xdg:schema");
const QString kSchema = QStringLiteral("org.qt.keychain");

// Unanswered calls end with NoAnswer after this; an unlock prompt waits for
// the user as long as it takes.
constexpr int kCallTimeoutMs = 25000;
// How long a prompt given up on at the end of the run may take to go.
constexpr int kDismissTimeoutMs = 1000;

using Result = SecretStore::Result;
using Prompting = SecretBackend::Prompting;
using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

// The secret as the service passes it: (session, parameters, value, content type).
struct Secret {
    // The session the value was prepared for; parameters stays empty in the plain session.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Fields go in the order of the Secret Service struct (oayays); changing the order breaks
// marshalling in both directions.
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

// Lets Secret travel in a QVariant, which qdbus_cast and QVariant::fromValue below need.
Q_DECLARE_METATYPE(Secret)

namespace {

void RegisterTypes()
{
    // A function-local static runs its initializer once, even when several backends are made. The
    // backend constructor calls this so that both types are registered before any call marshals
    // them.
    static const bool registered = [] {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Example: a reply with the IsLocked error name falls to default and gives Locked, while a
// timed-out call (NoReply) gives NoAnswer and may be retried.
Result ResultOf(const QDBusError &error)
{
    switch (error.type()) {
    // Refused for good, or nothing on the bus owns the service and nothing
    // can start it: the password then comes from the settings file.
    case QDBusError::AccessDenied:
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
        return Result::Unavailable;
    default:
        // A locked keyring, or no answer in time: may pass later.
        return error.name() == kLockedError ? Result::Locked : Result::NoAnswer;
    }
}

// Only text in UTF-8 is a password; "text/plain" may carry parameters.
bool IsText(const QString &contentType)
{
    // Example: "text/plain; charset=utf8" passes. "text/plain" with no charset passes.
    // "text/plain; charset=latin1" fails. An empty type splits into one empty part and fails the
    // first test.
    const QList<QStringView> parts = QStringView(contentType).split(u';');
    if (parts.first().trimmed().compare(u"text/plain", Qt::CaseInsensitive) != 0)
        return false;
    for (QStringView parameter : parts.mid(1)) {
        const QStringView trimmed = parameter.trimmed();
        if (!trimmed.startsWith(u"charset=", Qt::CaseInsensitive))
            continue;
        // 8 is the length of "charset="; parameters other than charset are skipped.
        const QStringView charset = trimmed.mid(8);
        if (charset.compare(u"utf8", Qt::CaseInsensitive) != 0
            && charset.compare(u"utf-8", Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool Contains(const Paths &paths, const QDBusObjectPath &path)
{
    return paths.contains(path);
}

// One operation on the store: a chain of calls that ends in exactly one
// answer. It deletes itself once answered. Each operation unlocks at most
// once: a service that keeps its items locked gets no second round.
class SecretCall : public QObject {
    Q_OBJECT
public:
    // The bus is taken once; every call, signal connection and Dismiss of this operation uses it.
    SecretCall(const QString &service, Prompting prompting, SecretStore::Done done)
        : m_bus(QDBusConnection::sessionBus())
        , m_service(service)
        , m_prompting(prompting)
        , m_done(std::move(done))
    {
    }

    // Runs after finish and also when giveUp deletes a call still waiting. Block waits at most
    // kDismissTimeoutMs so that an open prompt leaves the screen.
    ~SecretCall() override { dismissPrompt(QDBus::Block); }

    void read(const QString &entry)
    {
        openSession([this, entry] {
            // An unlocked match is read at once. With none, the first locked match that the single
            // unlock round reports as unlocked is read; when no match exists, the answer is
            // NotFound.
            search(entry, [this](const Paths &unlocked, const Paths &locked) {
                if (!unlocked.isEmpty())
                    return getSecret(unlocked.first());
                if (locked.isEmpty())
                    return finish(Result::NotFound);
                unlockOnce(locked, [this, locked](const Paths &nowUnlocked) {
                    for (const QDBusObjectPath &item : locked) {
                        if (Contains(nowUnlocked, item))
                            return getSecret(item);
                    }
                    finish(Result::Locked);
                });
            });
        });
    }

    void write(const QString &entry, const QString &password)
    {
        // unlockIfLocked is true here only, so a locked collection gets one unlock and then one
        // more CreateItem at most.
        openSession([this, entry, password] { createItem(entry, password, true); });
    }

    void remove(const QString &entry)
    {
        // No session is opened, since Delete carries no secret; finish then has no session to
        // close. With no match at all, deleteEach gets an empty list and answers Ok.
        search(entry, [this](const Paths &unlocked, const Paths &locked) {
            if (locked.isEmpty())
                return deleteEach(unlocked);
            // All locked matches must unlock before anything is deleted; one that stays locked
            // ends the operation with Locked and nothing removed.
            unlockOnce(locked, [this, unlocked, locked](const Paths &nowUnlocked) {
                for (const QDBusObjectPath &item : locked) {
                    if (!Contains(nowUnlocked, item))
                        return finish(Result::Locked);
                }
                deleteEach(unlocked + locked);
            });
        });
    }

private slots:
    void promptCompleted(bool dismissed, const QDBusVariant &result)
    {
        // Empty after a dismiss or an earlier Completed, so a late or repeated signal is ignored.
        if (m_prompt.isEmpty())
            return;
        m_bus.disconnect(kService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                         SLOT(promptCompleted(bool, QDBusVariant)));
        m_prompt.clear();
        // Moved out before being called, so that next may install a new m_afterPrompt for a
        // following prompt without replacing the function that is running.
        auto next = std::exchange(m_afterPrompt, {});
        // Dismissed: the user refused, and asking again would only ask again.
        if (dismissed)
            finish(Result::Unavailable);
        else
            next(result.variant());
    }

private:
    using Next = std::function<void(const QList<QVariant> &reply)>;
    using AfterPrompt = std::function<void(const QVariant &result)>;

    // The watcher is a child of this object, so a pending reply is dropped with it when the
    // operation is deleted. An error goes to handled first; only when handled is empty or returns
    // false does the operation end through ResultOf.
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
                    // deleteLater, because the watcher is inside its own finished signal here.
                    finished->deleteLater();
                    const QDBusMessage reply = finished->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage)
                        next(reply.arguments());
                    else if (!handled || !handled(QDBusError(reply)))
                        finish(ResultOf(QDBusError(reply)));
                });
    }

    // The encrypted session, or the plain one where the service knows no other.
    void openSession(std::function<void()> next)
    {
        // A new key pair for each session. The reply carries the service's public key first and
        // the session path second.
        m_cipher = std::make_unique<SecretServiceCipher>();
        call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
             {QString::fromLatin1(SecretServiceCipher::kAlgorithm),
              QVariant::fromValue(QDBusVariant(m_cipher->publicKey()))},
             [this, next](const QList<QVariant> &reply) {
                 const QByteArray serviceKey = reply.value(0).value<QDBusVariant>().variant().toByteArray();
                 m_session = reply.value(1).value<QDBusObjectPath>();
                 if (!m_cipher->agree(serviceKey))
                     return finish(Result::NoAnswer);
                 next();
             },
             [this, next](const QDBusError &error) {
                 // Only NotSupported falls back to the plain session; any other error returns
                 // false and ends the operation through ResultOf.
                 if (error.type() != QDBusError::NotSupported)
                     return false;
                 // Without a cipher, seal and takeSecret pass the value as it stands.
                 m_cipher.reset();
                 openPlainSession(next);
                 return true;
             });
    }

    void openPlainSession(std::function<void()> next)
    {
        call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
             {kPlainAlgorithm, QVariant::fromValue(QDBusVariant(QString()))},
             [this, next = std::move(next)](const QList<QVariant> &reply) {
                 m_session = reply.value(1).value<QDBusObjectPath>();
                 next();
             });
    }

    void search(const QString &entry, std::function<void(const Paths &, const Paths &)> next)
    {
        const Attributes attributes{{kEntryAttribute, entry}, {kServiceAttribute, m_service}};
        call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
             {QVariant::fromValue(attributes)},
             [next = std::move(next)](const QList<QVariant> &reply) {
                 // SearchItems answers two lists: the matching items that are unlocked, then those
                 // that are locked.
                 next(qdbus_cast<Paths>(reply.value(0)), qdbus_cast<Paths>(reply.value(1)));
             });
    }

    // One unlock round: what Unlock, or else its prompt, reports as unlocked.
    void unlockOnce(const Paths &objects, std::function<void(const Paths &)> next)
    {
        call(kServicePath, kServiceInterface, QStringLiteral("Unlock"),
             {QVariant::fromValue(objects)},
             [this, next = std::move(next)](const QList<QVariant> &reply) {
                 // Unlock answers the objects it could unlock without asking, then a prompt path.
                 // Example: a reply of ([], /prompt/1) waits for Completed, whose result lists the
                 // objects the user unlocked; with no prompt, the invalid result makes this first
                 // list the answer.
                 const Paths unlocked = qdbus_cast<Paths>(reply.value(0));
                 promptIfNeeded(reply.value(1).value<QDBusObjectPath>(),
                                [unlocked, next](const QVariant &result) {
                                    next(result.isValid() ? qdbus_cast<Paths>(result) : unlocked);
                                });
             });
    }

    void getSecret(const QDBusObjectPath &item)
    {
        call(item.path(), kItemInterface, QStringLiteral("GetSecret"),
             {QVariant::fromValue(m_session)}, [this](const QList<QVariant> &reply) {
                 // The local copy of the value is overwritten as soon as takeSecret has used it.
                 Secret secret = qdbus_cast<Secret>(reply.value(0));
                 takeSecret(secret);
                 secret.value.fill('\0');
             });
    }

    void takeSecret(const Secret &secret)
    {
        // The content type is checked first, so a value that is not text is never decrypted.
        if (!IsText(secret.contentType))
            return finish(Result::Unusable, PasswordProblemText(PasswordProblem::NotText));
        // Checked before decrypting: padding adds at most a block.
        if (secret.value.size() > kMaxPasswordBytes + 16)
            return finish(Result::Unusable, PasswordProblemText(PasswordProblem::TooLong));
        std::optional<QByteArray> bytes = secret.value;
        // Encrypted values are opened with the session's parameters; decrypt returning nothing
        // ends as NoAnswer, not as an unusable password.
        if (m_cipher)
            bytes = m_cipher->decrypt(secret.parameters, secret.value);
        if (!bytes)
            return finish(Result::NoAnswer);
        const CheckedPassword checked = CheckPassword(*bytes);
        // The plaintext is overwritten once CheckPassword has taken what it needs; only the
        // checked password travels on to finish.
        bytes->fill('\0');
        if (checked.problem)
            return finish(Result::Unusable, PasswordProblemText(*checked.problem));
        finish(Result::Ok, checked.password);
    }

    void createItem(const QString &entry, const QString &password, bool unlockIfLocked)
    {
        // type and schema are set as QtKeychain sets them, so the item stays readable by it; the
        // label reads "service: entry".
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
        // The trailing true asks the service to replace an item with the same attributes instead
        // of adding a second one. The reply gives the item path, then a prompt path.
        call(
            kDefaultCollection, kCollectionInterface, QStringLiteral("CreateItem"),
            {properties, QVariant::fromValue(seal(password)), true},
            [this](const QList<QVariant> &reply) {
                promptIfNeeded(reply.value(1).value<QDBusObjectPath>(),
                               [this](const QVariant &) { finish(Result::Ok); });
            },
            [this, entry, password, unlockIfLocked](const QDBusError &error) {
                // The retry passes false, so a second locked error is left to call and ends as
                // Locked through ResultOf.
                if (!unlockIfLocked || error.name() != kLockedError)
                    return false;
                // The service names the collection itself, not its alias.
                unlockOnce({QDBusObjectPath(kDefaultCollection)},
                           [this, entry, password](const Paths &unlocked) {
                               // An empty list means the unlock did not take, so CreateItem is not
                               // tried again.
                               if (unlocked.isEmpty())
                                   return finish(Result::Locked);
                               createItem(entry, password, false);
                           });
                return true;
            });
    }

    Secret seal(const QString &password) const
    {
        // The UTF-8 copy is overwritten once the sealed or plain value has been built.
        QByteArray plain = password.toUtf8();
        Secret secret{m_session, {}, {}, kContentType};
        if (m_cipher) {
            SecretServiceCipher::Sealed sealed = m_cipher->encrypt(plain);
            secret.parameters = sealed.parameters;
            secret.value = sealed.value;
        } else {
            secret.value = plain;
        }
        plain.fill('\0');
        return secret;
    }

    // Items are deleted one after the other, each possibly behind its own prompt, and the rest of
    // the list travels by value in the callback. An empty list answers Ok.
    void deleteEach(Paths items)
    {
        if (items.isEmpty())
            return finish(Result::Ok);
        const QString item = items.takeFirst().path();
        call(item, kItemInterface, QStringLiteral("Delete"), {},
             [this, items](const QList<QVariant> &reply) {
                 promptIfNeeded(reply.value(0).value<QDBusObjectPath>(),
                                [this, items](const QVariant &) { deleteEach(items); });
             });
    }

    // next gets the prompt's result, or an invalid value when none was needed.
    void promptIfNeeded(const QDBusObjectPath &prompt, AfterPrompt next)
    {
        // An empty path is treated like "/": no prompt, and next gets an invalid QVariant.
        if (prompt.path().isEmpty() || prompt.path() == kNoPrompt)
            return next(QVariant());
        // Recorded even under Never, so that dismissPrompt has a path to send Dismiss to.
        m_prompt = prompt.path();
        if (m_prompting == Prompting::Never) {
            dismissPrompt(QDBus::NoBlock);
            return finish(Result::Locked);
        }
        m_afterPrompt = std::move(next);
        // Connected before Prompt is called, so a Completed that comes quickly is not missed.
        // Waiting for Completed has no timer of its own; only the Prompt call itself times out.
        m_bus.connect(kService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                      SLOT(promptCompleted(bool, QDBusVariant)));
        // No window of ours to put the prompt over.
        call(m_prompt, kPromptInterface, QStringLiteral("Prompt"), {QString()},
             [](const QList<QVariant> &) {});
    }

    // A prompt nobody will answer for us any more goes from the screen.
    void dismissPrompt(QDBus::CallMode mode)
    {
        if (m_prompt.isEmpty())
            return;
        const QDBusMessage dismiss = QDBusMessage::createMethodCall(
            kService, std::exchange(m_prompt, {}), kPromptInterface, QStringLiteral("Dismiss"));
        if (mode == QDBus::Block)
            m_bus.call(dismiss, QDBus::Block, kDismissTimeoutMs);
        else
            m_bus.send(dismiss);
    }

    void finish(Result result, const QString &text = {})
    {
        // m_done is emptied by the first finish, so each operation answers exactly once and
        // deletes itself once.
        if (!m_done)
            return;
        if (!m_session.path().isEmpty()) {
            // Sent without waiting for a reply; a Close that fails changes no answer.
            m_bus.send(QDBusMessage::createMethodCall(kService, m_session.path(),
                                                      kSessionInterface, QStringLiteral("Close")));
        }
        // The session keys go before the answer is handed on.
        m_cipher.reset();
        std::exchange(m_done, {})(result, text);
        // deleteLater, because finish usually runs inside a slot or a watcher callback of this
        // object.
        deleteLater();
    }

    QDBusConnection m_bus;
    QString m_service;
    Prompting m_prompting;
    SecretStore::Done m_done;
    std::unique_ptr<SecretServiceCipher> m_cipher;
    QDBusObjectPath m_session;
    QString m_prompt; // the prompt shown and not completed yet
    AfterPrompt m_afterPrompt;
};

class SecretServiceBackend : public SecretBackend {
public:
    SecretServiceBackend(const QString &service, Prompting prompting)
        : m_service(service)
        , m_prompting(prompting)
    {
        RegisterTypes();
    }

    // Calls still pending at the end of the run: their prompts go.
    void giveUp() override
    {
        // The list is taken first, then each call still alive is deleted; calls that finished
        // earlier are null QPointers and deleting null does nothing. Calls deleted here never call
        // their done.
        const QList<QPointer<SecretCall>> calls = std::exchange(m_calls, {});
        for (const QPointer<SecretCall> &call : calls)
            delete call.data();
    }

    // Only the bus connection is checked; a service that nobody owns shows up later as
    // ServiceUnknown, which becomes Unavailable.
    bool reachable() const override { return QDBusConnection::sessionBus().isConnected(); }

    void read(const QString &entry, SecretStore::Done done) override
    {
        started(std::move(done))->read(entry);
    }

    void write(const QString &entry, const QString &password, SecretStore::Done done) override
    {
        started(std::move(done))->write(entry, password);
    }

    void remove(const QString &entry, SecretStore::Done done) override
    {
        started(std::move(done))->remove(entry);
    }

    void whenAvailable(QObject *context, std::function<void()> appeared) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a bus, appeared is never called.
        if (!bus.isConnected())
            return;
        // Parented to context, so the watcher goes with context; the slot also uses context, so it
        // never runs after context is gone.
        auto *watcher = new QDBusServiceWatcher(
            kService, bus, QDBusServiceWatcher::WatchForRegistration, context);
        QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, context,
                         [watcher, appeared = std::move(appeared)] {
                             // The watcher is deleted after the first registration, so appeared
                             // runs once per whenAvailable call.
                             watcher->deleteLater();
                             appeared();
                         });
    }

private:
    SecretCall *started(SecretStore::Done done)
    {
        // Calls that finished have deleted themselves; their null QPointers are pruned so the list
        // does not grow with each call.
        m_calls.removeAll(nullptr);
        // Each call owns itself and is freed by finish or by giveUp; the list only observes it.
        auto *call = new SecretCall(m_service, m_prompting, std::move(done));
        m_calls.append(call);
        return call;
    }

    QString m_service;
    Prompting m_prompting;
    QList<QPointer<SecretCall>> m_calls;
};

} // namespace

std::shared_ptr<SecretBackend> CreateSecretBackend(const QString &service,
                                                   SecretBackend::Prompting prompting)
{
    // On Linux every store talks to the Secret Service; prompting is applied to each call this
    // backend starts.
    return std::make_shared<SecretServiceBackend>(service, prompting);
}

#include "keychainsecretstore_linux.moc"
