#pragma once

#include "settings/fieldstore.h"
#include "settings/secretstore.h"

#include <QObject>
#include <QTimer>

#include <chrono>

// Loads the password field from the secret store without waiting for it.
// At logon the store often answers late (its daemon starts after the
// program, the keyring is still locked), so a read that got no answer is
// asked again every retry interval until the store answers or is found
// unavailable for good; meanwhile the password counts as pending and the
// status line says that the program waits.
class PasswordLoader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryInterval{2000};
    // How long a first read may take before the status line speaks of it.
    static constexpr std::chrono::milliseconds kPatience{500};

    // fields and secrets must outlive this object.
    PasswordLoader(FieldStore &fields, SecretStore &secrets,
                   std::chrono::milliseconds retryInterval = kRetryInterval,
                   QObject *parent = nullptr);

    // Asks the store; the signals may be raised before this returns.
    void start();

    // Nothing is known of the password yet, and the store may still answer:
    // no check may start with the field as it is.
    bool pending() const;

signals:
    // The store keeps the program waiting; raised once.
    void waiting(const QString &statusText);
    // The password field is known: its text and what the status line then
    // says (may be empty). Raised once.
    void answered(const FieldStore::LoadOutcome &loaded);

private:
    void ask();
    void takeAnswer(SecretStore::Result result, const QString &password);
    void sayWaiting();

    FieldStore &m_fields;
    SecretStore &m_secrets;
    QTimer m_retry;
    QTimer m_patience;
    bool m_answered = false;
    bool m_waitingSaid = false;
};
