#pragma once

#include "settings/secretstore.h"

#include <QString>
#include <memory>

// The platform's secret store as KeychainSecretStore drives it: every call
// starts at once, never waits, and answers exactly once through done, from
// the event loop. Calls may outlive the object that started them.
class SecretBackend {
public:
    // Whether the store may ask the user (an unlock prompt). A run nobody
    // watches never may: its prompt would stay on the screen after it.
    enum class Prompting { Allowed, Never };

    virtual ~SecretBackend() = default;

    // False when no store can answer during this run (no session bus).
    virtual bool reachable() const = 0;
    virtual void read(const QString &entry, SecretStore::Done done) = 0;
    virtual void write(const QString &entry, const QString &password, SecretStore::Done done) = 0;
    // Ok also when there was nothing to delete.
    virtual void remove(const QString &entry, SecretStore::Done done) = 0;
    // Ends every pending call without an answer; a prompt still on the
    // screen for one of them is dismissed. For the end of the run.
    virtual void giveUp() {}
    // See SecretStore::whenAvailable; the default never calls.
    virtual void whenAvailable(QObject *context, std::function<void()> appeared)
    {
        Q_UNUSED(context)
        Q_UNUSED(appeared)
    }
};

// The backend of the platform the program was built for, for entries under
// the given service name.
std::shared_ptr<SecretBackend> CreateSecretBackend(const QString &service,
                                                   SecretBackend::Prompting prompting);
