#include "settings/passwordloader.h"

PasswordLoader::PasswordLoader(FieldStore &fields, SecretStore &secrets,
                               std::chrono::milliseconds retryInterval, QObject *parent)
    : QObject(parent)
    , m_fields(fields)
    , m_secrets(secrets)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &PasswordLoader::ask);
    m_patience.setSingleShot(true);
    m_patience.setInterval(kPatience);
    connect(&m_patience, &QTimer::timeout, this, &PasswordLoader::sayWaiting);
}

void PasswordLoader::start()
{
    m_patience.start();
    ask();
}

bool PasswordLoader::pending() const
{
    return !m_answered && !m_fields.PasswordKnown();
}

void PasswordLoader::ask()
{
    m_secrets.readPasswordLater(m_fields.PasswordEntry(), this,
                                [this](SecretStore::Result result, const QString &password) {
                                    takeAnswer(result, password);
                                });
}

// Also after the field is known (from the file's copy or what the user
// saved) the store is asked on, so that a copy in the file moves into it.
void PasswordLoader::takeAnswer(SecretStore::Result result, const QString &password)
{
    const FieldStore::LoadOutcome loaded = m_fields.TakePasswordAnswer(result, password);
    const bool storeDone = result != SecretStore::Result::NoAnswer;
    if (!storeDone)
        m_retry.start();
    if (m_answered)
        return;
    if (storeDone || m_fields.PasswordKnown()) {
        m_answered = true;
        m_patience.stop();
        emit answered(loaded);
        return;
    }
    sayWaiting();
}

void PasswordLoader::sayWaiting()
{
    m_patience.stop();
    if (m_waitingSaid || m_answered)
        return;
    m_waitingSaid = true;
    emit waiting(kWaitingForKeyringText.toString());
}
