#pragma once

#include <QString>

// Seam for the platform's secret store, where the password is kept.
// Unavailable means that no store answered (no session bus, no service, a
// locked keyring, no answer in time); the caller then falls back.
class SecretStore {
public:
    enum class Result { Ok, NotFound, Unavailable };

    virtual ~SecretStore() = default;
    virtual Result readPassword(QString &password) = 0;
    virtual Result writePassword(const QString &password) = 0;
    // Ok also when there was nothing to delete.
    virtual Result deletePassword() = 0;
};

// A secret store that never answers: the password then stays in the settings
// file, as on a machine without any store.
class NoSecretStore : public SecretStore {
public:
    Result readPassword(QString &) override { return Result::Unavailable; }
    Result writePassword(const QString &) override { return Result::Unavailable; }
    Result deletePassword() override { return Result::Unavailable; }
};
