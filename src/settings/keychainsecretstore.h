#pragma once

#include "settings/secretstore.h"

#include <chrono>
#include <memory>

namespace QKeychain {
class Job;
}

// The password in the platform's secret store through QtKeychain (Secret
// Service on Linux, Credential Manager on Windows), never in a plain-text
// fallback of QtKeychain's own. Entries are keys under the service name.
//
// readPasswordLater() never waits. The other calls wait in a local event
// loop that leaves user input queued, for at most the timeout, and only
// when no job is pending: QtKeychain runs its jobs one after another, so a
// job queued behind one that hangs would wait as long. Such a call answers
// NoAnswer at once instead; once the pending job ends, calls go through
// again.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    explicit KeychainSecretStore(const QString &service = QStringLiteral("Zevur-Ezaz"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    Result readPassword(const QString &entry, QString &password) override;
    Result writePassword(const QString &entry, const QString &password) override;
    Result deletePassword(const QString &entry) override;
    void readPasswordLater(const QString &entry, QObject *context, ReadDone done) override;

private:
    bool canStart() const;
    Result unableToStart() const;
    void prepare(QKeychain::Job *job, const QString &entry);
    Result run(QKeychain::Job *job, QString *password = nullptr);

    QString m_service;
    std::chrono::milliseconds m_timeout;
    // Jobs started and not finished; shared with the jobs, which may
    // outlive this object.
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
};
