#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>

#include <memory>

class SecretServiceCipher;

// A Secret Service of the tests' own, on a connection of its own to the
// session bus, so that the program's calls cross the bus as they would to
// gnome-keyring. It holds one collection with at most one item and can
// misbehave the ways real services (or hostile ones) do: keep the item
// locked whatever Unlock says, prompt without unlocking, prompt for ever,
// unlock without a prompt, refuse the encrypted session, hand out secrets
// that are no password. It counts the calls it gets.
class FakeSecretService : public QDBusVirtualObject {
public:
    enum class Unlocking {
        NotNeeded,      // the item is unlocked
        WithoutPrompt,  // locked; Unlock unlocks it at once (prompt "/")
        StaysLocked,    // locked; Unlock reports nothing unlocked, no prompt
        PromptUnlocks,  // locked; the prompt completes and unlocks it
        PromptFails,    // locked; the prompt completes, not dismissed, unlocking nothing
        PromptHangs,    // locked; the prompt never completes
    };

    FakeSecretService();
    ~FakeSecretService() override;

    // Takes the service's name; false when the bus refuses.
    bool start();

    // The item the service holds, under the entry's attributes.
    void setItem(const QMap<QString, QString> &attributes, const QByteArray &secret,
                 const QString &contentType = QStringLiteral("text/plain"));
    bool hasItem() const { return m_hasItem; }
    QByteArray itemSecret() const { return m_secret; }
    QMap<QString, QString> itemAttributes() const { return m_attributes; }

    Unlocking unlocking = Unlocking::NotNeeded;
    bool refusesEncryption = false;
    // What crossed the bus for CreateItem, before any decryption.
    QByteArray lastSentValue;
    bool lastSessionEncrypted = false;
    QMap<QString, int> calls; // by method name

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusMessage openSession(const QDBusMessage &message);
    QDBusMessage searchItems(const QDBusMessage &message);
    QDBusMessage unlock(const QDBusMessage &message);
    QDBusMessage getSecret(const QDBusMessage &message);
    QDBusMessage createItem(const QDBusMessage &message);
    void completePrompt(bool dismissed);
    bool locked() const { return m_hasItem && m_locked; }

    QDBusConnection m_bus;
    std::unique_ptr<SecretServiceCipher> m_cipher;
    QMap<QString, QString> m_attributes;
    QByteArray m_secret;
    QString m_contentType;
    bool m_hasItem = false;
    bool m_locked = false;
    bool m_promptOpen = false;
};
