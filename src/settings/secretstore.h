#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Seam for the platform's secret store, where the password is kept. Each
// entry is named by the caller, so that every settings file keeps its own.
//
// Every call starts at once and answers exactly once, later, through done
// (never from inside the call), unless context is gone by then. Nothing
// waits: the window stays responsive while a keyring prompts its user.
//
// Results:
// - NoAnswer: the store did not answer this time (no answer in time, an
//   earlier call still pending): asking again later may work, and nothing
//   may be concluded about what it holds.
// - Locked: the entry stays locked (no unlock allowed, or the unlock did not
//   unlock it). Asking again may work once the user has unlocked it.
// - Unavailable: no store can answer in this run for now (no session bus,
//   no service on it, the user refused the unlock).
// - Unusable: the store holds something that is no usable password (too
//   long, a line break or NUL, not UTF-8, not text). It is not used.
class SecretStore {
public:
    enum class Result { Ok, NotFound, NoAnswer, Locked, Unavailable, Unusable };
    // text: the password when Ok; when Unusable, why (the end of a German
    // sentence about the password, see PasswordProblemText); else empty.
    using Done = std::function<void(Result result, const QString &text)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString &entry, QObject *context, Done done) = 0;
    virtual void write(const QString &entry, const QString &password, QObject *context,
                       Done done) = 0;
    // Ok also when there was nothing to delete.
    virtual void remove(const QString &entry, QObject *context, Done done) = 0;
    // A store that was Unavailable because its service was not running:
    // appeared runs once when it starts later in this run. Never for a
    // store that cannot come (no session bus).
    virtual void whenAvailable(QObject *context, std::function<void()> appeared)
    {
        Q_UNUSED(context)
        Q_UNUSED(appeared)
    }
};

// The entry that versions before per-file entries shared between all
// installations of one user.
inline const QString kSharedPasswordEntry = QStringLiteral("password");

// A secret store that never answers: the password then stays in the settings
// file, as on a machine without any store.
class NoSecretStore : public SecretStore {
public:
    void read(const QString &, QObject *context, Done done) override { refuse(context, done); }
    void write(const QString &, const QString &, QObject *context, Done done) override
    {
        refuse(context, done);
    }
    void remove(const QString &, QObject *context, Done done) override { refuse(context, done); }

private:
    static void refuse(QObject *context, const Done &done)
    {
        QMetaObject::invokeMethod(
            context, [done] { done(Result::Unavailable, {}); }, Qt::QueuedConnection);
    }
};
