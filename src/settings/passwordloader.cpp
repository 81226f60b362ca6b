#include "settings/passwordloader.h"

#include <algorithm>

using Result = SecretStore::Result;

PasswordLoader::PasswordLoader(FieldStore &fields, SecretStore &secrets,
                               std::chrono::milliseconds retryInterval, QObject *parent)
    : QObject(parent)
    , m_fields(fields)
    , m_secrets(secrets)
    , m_firstRetry(retryInterval)
    , m_nextRetry(retryInterval)
{
    m_retry.setSingleShot(true);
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
    m_fields.ReadPassword([this](const FieldStore::LoadOutcome &loaded, Result result) {
        takeAnswer(loaded, result);
    });
}

// Also after the field is known (from the file's copy or what the user
// saved) the store is asked on, so that a copy in the file moves into it.
void PasswordLoader::takeAnswer(const FieldStore::LoadOutcome &loaded, Result result)
{
    const bool mayAnswerLater = result == Result::NoAnswer || result == Result::Locked;
    if (mayAnswerLater) {
        retryLater();
    } else {
        m_nextRetry = m_firstRetry;
        if (result == Result::Unavailable && !m_watchingForStore) {
            m_watchingForStore = true;
            m_secrets.whenAvailable(this, [this] {
                m_watchingForStore = false;
                ask();
            });
        }
    }
    const bool lateFill =
        m_answered && m_answeredEmpty && result == Result::Ok && !loaded.text.isEmpty();
    if (m_answered && !lateFill)
        return;
    if (!mayAnswerLater || m_fields.PasswordKnown()) {
        m_answered = true;
        m_answeredEmpty = loaded.text.isEmpty();
        m_patience.stop();
        emit answered(loaded);
        return;
    }
    sayWaiting();
}

// Each round may put an unlock prompt before the user: the rounds thin out.
void PasswordLoader::retryLater()
{
    m_retry.start(m_nextRetry);
    m_nextRetry = std::min(m_nextRetry * 2, kLongestRetry);
}

void PasswordLoader::sayWaiting()
{
    m_patience.stop();
    if (m_waitingSaid || m_answered)
        return;
    m_waitingSaid = true;
    emit waiting(kWaitingForKeyringText.toString());
}
