#include "settings/keychainsecretstore.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

SecretStore::Result resultOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Result::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Result::NotFound;
    default:
        return SecretStore::Result::Unavailable;
    }
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service, const QString &key,
                                         std::chrono::milliseconds timeout)
    : m_service(service)
    , m_key(key)
    , m_timeout(timeout)
{
}

SecretStore::Result KeychainSecretStore::readPassword(QString &password)
{
    return run(new QKeychain::ReadPasswordJob(m_service), &password);
}

SecretStore::Result KeychainSecretStore::writePassword(const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(password);
    return run(job);
}

SecretStore::Result KeychainSecretStore::deletePassword()
{
    const Result result = run(new QKeychain::DeletePasswordJob(m_service));
    return result == Result::NotFound ? Result::Ok : result;
}

SecretStore::Result KeychainSecretStore::run(QKeychain::Job *job, QString *password)
{
    if (m_timedOut) {
        delete job;
        return Result::Unavailable;
    }
    job->setKey(m_key);
    job->setInsecureFallback(false);
    // A job that outlives the wait deletes itself once it finishes.
    job->setAutoDelete(true);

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
    if (!result) {
        m_timedOut = true;
        return Result::Unavailable;
    }
    return *result;
}
