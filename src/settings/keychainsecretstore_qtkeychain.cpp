// The secret store through QtKeychain: the Credential Manager on Windows,
// the Keychain on macOS.
#include "settings/secretbackend.h"

#include <qt6keychain/keychain.h>

namespace {

SecretStore::Result ResultOf(QKeychain::Error error)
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
    default:
        return SecretStore::Result::NoAnswer;
    }
}

// The Credential Manager and the Keychain never show a prompt of their own
// for these calls, so the prompting choice changes nothing here.
class QtKeychainBackend : public SecretBackend {
public:
    explicit QtKeychainBackend(const QString &service) : m_service(service) {}

    bool reachable() const override { return true; }

    void read(const QString &entry, SecretStore::Done done) override
    {
        start(new QKeychain::ReadPasswordJob(m_service), entry, std::move(done));
    }

    void write(const QString &entry, const QString &password, SecretStore::Done done) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setTextData(password);
        start(job, entry, std::move(done));
    }

    void remove(const QString &entry, SecretStore::Done done) override
    {
        start(new QKeychain::DeletePasswordJob(m_service), entry, std::move(done));
    }

private:
    static void start(QKeychain::Job *job, const QString &entry, SecretStore::Done done)
    {
        job->setKey(entry);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job *finished) {
                             const SecretStore::Result result = ResultOf(finished->error());
                             auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
                             done(result, read && result == SecretStore::Result::Ok
                                              ? read->textData()
                                              : QString());
                         });
        job->start();
    }

    QString m_service;
};

} // namespace

std::shared_ptr<SecretBackend> CreateSecretBackend(const QString &service,
                                                   SecretBackend::Prompting)
{
    return std::make_shared<QtKeychainBackend>(service);
}
