#pragma once

#include "settings/secretstore.h"

#include <QMap>
#include <QPointer>

#include <optional>
#include <vector>

// Secret-store double: keeps the entries in memory. It can be told to be
// unavailable for good, to give no answer (a keyring that is not up yet),
// and to hold the answers to readPasswordLater() until the test releases
// them (a keyring that answers late); otherwise those come at once.
class MemorySecretStore : public SecretStore {
public:
    Result readPassword(const QString &entry, QString &password) override;
    Result writePassword(const QString &entry, const QString &password) override;
    Result deletePassword(const QString &entry) override;
    void readPasswordLater(const QString &entry, QObject *context, ReadDone done) override;

    // Answers the held reads as the store now stands.
    void answerHeldReads();
    int heldReads() const { return int(m_held.size()); }

    // The one entry the store holds besides the old shared one, if any.
    std::optional<QString> password() const;
    std::optional<QString> passwordOf(const QString &entry) const;

    bool available = true;
    bool answering = true;
    bool holdReads = false;
    // Writes answer Ok and keep nothing, like a store that loses them.
    bool forgetsWrites = false;
    int readsAsked = 0;
    QMap<QString, QString> entries;

private:
    struct HeldRead {
        QString entry;
        QPointer<QObject> context;
        ReadDone done;
    };
    std::optional<Result> refusal() const;

    std::vector<HeldRead> m_held;
};
