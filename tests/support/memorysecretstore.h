#pragma once

#include "settings/secretstore.h"

#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

// Secret-store double: keeps the entries in memory and answers, as the real
// store does, later from the event loop. It can be told to be unavailable,
// to give no answer (a keyring that is not up yet), to answer reads with
// another result (a locked keyring, an unusable secret), and to hold its
// calls until the test releases them (a keyring that answers late).
class MemorySecretStore : public SecretStore {
public:
    void read(const QString &entry, QObject *context, Done done) override;
    void write(const QString &entry, const QString &password, QObject *context,
               Done done) override;
    void remove(const QString &entry, QObject *context, Done done) override;
    void whenAvailable(QObject *context, std::function<void()> appeared) override;

    // Answers the held calls as the store now stands; or only the oldest.
    void answerHeld();
    void answerFirstHeld();
    int held() const { return int(m_held.size()); }
    // The store's service starts: those waiting for it are told.
    void appear();

    // The one entry the store holds besides the old shared one, if any.
    std::optional<QString> password() const;
    std::optional<QString> passwordOf(const QString &entry) const;

    bool available = true;
    bool answering = true;
    bool hold = false;
    // Writes answer Ok and keep nothing, like a store that loses them.
    bool forgetsWrites = false;
    // Reads answer this (with readText) instead of what the store holds.
    std::optional<Result> readResult;
    QString readText;
    int readsAsked = 0;
    int writesAsked = 0;
    QMap<QString, QString> entries;

private:
    using Operation = std::function<std::pair<Result, QString>()>;
    struct HeldCall {
        QPointer<QObject> context;
        Operation operation;
        Done done;
    };
    void call(QObject *context, Operation operation, Done done);
    static void answer(const HeldCall &call);
    std::optional<Result> refusal() const;

    std::vector<HeldCall> m_held;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waitingForService;
};
