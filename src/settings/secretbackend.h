#pragma once

#include "settings/secretstore.h"

#include <QString>
#include <memory>

// The platform's secret store as KeychainSecretStore drives it: every call
// starts at once, never waits, and answers exactly once through done, from
// the event loop. Calls may outlive the object that started them.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;

    // False when no store can answer during this run (no session bus).
    virtual bool reachable() const = 0;
    virtual void read(const QString &entry, SecretStore::ReadDone done) = 0;
    virtual void write(const QString &entry, const QString &password,
                       SecretStore::ReadDone done) = 0;
    // Ok also when there was nothing to delete.
    virtual void remove(const QString &entry, SecretStore::ReadDone done) = 0;
};

// The backend of the platform the program was built for, for entries under
// the given service name.
std::shared_ptr<SecretBackend> CreateSecretBackend(const QString &service);
