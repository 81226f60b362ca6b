#pragma once

#include "settings/fieldstore.h"
#include "settings/secretstore.h"

#include <QObject>
#include <QTimer>

#include <chrono>

// Loads the password field from the secret store without waiting for it.
// At logon the store often answers late (its keyring still locked, its
// prompt not answered yet), so a read that got no answer is asked again,
// after kRetryInterval and then twice as long each time up to
// kLongestRetry, until the store answers; meanwhile the password counts as
// pending and the status line says that the program waits. A store whose
// service is not there at all is unavailable: the field takes the file's
// copy (or stays empty) at once, and the store is asked again only when
// its service starts later.
class PasswordLoader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryInterval{2000};
    static constexpr std::chrono::milliseconds kLongestRetry{64000};
    // How long a first read may take before the status line speaks of it.
    static constexpr std::chrono::milliseconds kPatience{500};

    // fields and secrets must outlive this object.
    PasswordLoader(FieldStore &fields, SecretStore &secrets,
                   std::chrono::milliseconds retryInterval = kRetryInterval,
                   QObject *parent = nullptr);

    // Asks the store; the signals come later, from the event loop.
    void start();

    // Nothing is known of the password yet, and the store may still answer:
    // no check may start with the field as it is.
    bool pending() const;

signals:
    // The store keeps the program waiting; raised once.
    void waiting(const QString &statusText);
    // The password field is known: its text and what the status line then
    // says (may be empty). Raised once, and again only when the store gives
    // a password after an answer without one (its service started late).
    void answered(const FieldStore::LoadOutcome &loaded);

private:
    void ask();
    void takeAnswer(const FieldStore::LoadOutcome &loaded, SecretStore::Result result);
    void retryLater();
    void sayWaiting();

    FieldStore &m_fields;
    SecretStore &m_secrets;
    std::chrono::milliseconds m_firstRetry;
    std::chrono::milliseconds m_nextRetry;
    QTimer m_retry;
    QTimer m_patience;
    bool m_answered = false;
    bool m_answeredEmpty = false;
    bool m_waitingSaid = false;
    bool m_watchingForStore = false;
};
