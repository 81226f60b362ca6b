#pragma once

#include "settings/secretstore.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// The password in the platform's secret store through QtKeychain (Secret
// Service on Linux, Credential Manager on Windows), never in a plain-text
// fallback of QtKeychain's own.
//
// The calls are synchronous for the caller: each waits in a local event loop
// that leaves user input queued, so no window handler runs meanwhile, for at
// most the timeout. A store that has not answered in that time counts as
// unavailable for the rest of the run: QtKeychain runs its jobs one after
// another, so every later job would wait behind the one still pending, and
// start-up must not hang on a slow or absent store.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    explicit KeychainSecretStore(const QString &service = QStringLiteral("Zevur-Ezaz"),
                                 const QString &key = QStringLiteral("password"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    Result readPassword(QString &password) override;
    Result writePassword(const QString &password) override;
    Result deletePassword() override;

private:
    Result run(QKeychain::Job *job, QString *password = nullptr);

    QString m_service;
    QString m_key;
    std::chrono::milliseconds m_timeout;
    bool m_timedOut = false;
};
