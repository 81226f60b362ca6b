#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Seam for the platform's secret store, where the password is kept. Each
// entry is named by the caller, so that every settings file keeps its own.
//
// NoAnswer means that the store did not answer this time (its service not
// started yet, a locked keyring, no answer in time, an earlier call still
// pending): asking again later may work, and nothing may be concluded about
// what it holds. Unavailable means that no store can answer in this run (no
// session bus, no backend, access refused by the user).
class SecretStore {
public:
    enum class Result { Ok, NotFound, NoAnswer, Unavailable };
    using ReadDone = std::function<void(Result result, const QString &password)>;

    virtual ~SecretStore() = default;
    virtual Result readPassword(const QString &entry, QString &password) = 0;
    virtual Result writePassword(const QString &entry, const QString &password) = 0;
    // Ok also when there was nothing to delete.
    virtual Result deletePassword(const QString &entry) = 0;
    // Asks without waiting: done runs once with the answer, unless context
    // is gone by then. It may run before this call returns.
    virtual void readPasswordLater(const QString &entry, QObject *context, ReadDone done) = 0;
};

// The entry that versions before per-file entries shared between all
// installations of one user.
inline const QString kSharedPasswordEntry = QStringLiteral("password");

// A secret store that never answers: the password then stays in the settings
// file, as on a machine without any store.
class NoSecretStore : public SecretStore {
public:
    Result readPassword(const QString &, QString &) override { return Result::Unavailable; }
    Result writePassword(const QString &, const QString &) override { return Result::Unavailable; }
    Result deletePassword(const QString &) override { return Result::Unavailable; }
    void readPasswordLater(const QString &, QObject *, ReadDone done) override
    {
        done(Result::Unavailable, {});
    }
};
