#include "settings/keychainsecretstore.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#endif

namespace {

SecretStore::Result resultOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Result::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Result::NotFound;
    // Asking again would not help, or would prompt the user again.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDeniedByUser:
        return SecretStore::Result::Unavailable;
    // A service that is not started yet, a locked collection: may pass.
    default:
        return SecretStore::Result::NoAnswer;
    }
}

// Without a session bus the Secret Service cannot appear during this run;
// QtKeychain reports that like any passing D-Bus error.
bool storeReachable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return QDBusConnection::sessionBus().isConnected();
#else
    return true;
#endif
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service, std::chrono::milliseconds timeout)
    : m_service(service)
    , m_timeout(timeout)
{
}

SecretStore::Result KeychainSecretStore::readPassword(const QString &entry, QString &password)
{
    if (!canStart())
        return unableToStart();
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    prepare(job, entry);
    return run(job, &password);
}

SecretStore::Result KeychainSecretStore::writePassword(const QString &entry,
                                                       const QString &password)
{
    if (!canStart())
        return unableToStart();
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(password);
    prepare(job, entry);
    return run(job);
}

SecretStore::Result KeychainSecretStore::deletePassword(const QString &entry)
{
    if (!canStart())
        return unableToStart();
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    prepare(job, entry);
    const Result result = run(job);
    return result == Result::NotFound ? Result::Ok : result;
}

void KeychainSecretStore::readPasswordLater(const QString &entry, QObject *context, ReadDone done)
{
    if (!canStart()) {
        done(unableToStart(), {});
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    prepare(job, entry);
    // The answer is handed on from the event loop: QtKeychain starts its next
    // job only after this one's handlers have returned, so a caller that asks
    // the store again right away would wait for nothing.
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [context, done = std::move(done)](QKeychain::Job *finished) {
                         const Result result = resultOf(finished->error());
                         const QString password =
                             result == Result::Ok
                                 ? static_cast<QKeychain::ReadPasswordJob *>(finished)->textData()
                                 : QString();
                         QMetaObject::invokeMethod(
                             context, [done, result, password] { done(result, password); },
                             Qt::QueuedConnection);
                     });
    job->start();
}

bool KeychainSecretStore::canStart() const
{
    return *m_pending == 0 && storeReachable();
}

SecretStore::Result KeychainSecretStore::unableToStart() const
{
    return storeReachable() ? Result::NoAnswer : Result::Unavailable;
}

void KeychainSecretStore::prepare(QKeychain::Job *job, const QString &entry)
{
    job->setKey(entry);
    job->setInsecureFallback(false);
    // A job that outlives the caller's wait deletes itself once it finishes.
    job->setAutoDelete(true);
    ++*m_pending;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [pending = m_pending] { --*pending; });
}

SecretStore::Result KeychainSecretStore::run(QKeychain::Job *job, QString *password)
{
    std::optional<Result> result;
    QEventLoop loop;
    // The loop is the context: when this call returns, a late answer finds
    // no connection left to the variables here.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *finished) {
        result = resultOf(finished->error());
        if (password && *result == Result::Ok)
            *password = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
        loop.quit();
    });
    QTimer::singleShot(m_timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!result)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result.value_or(Result::NoAnswer);
}
