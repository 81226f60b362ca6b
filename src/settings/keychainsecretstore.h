#pragma once

#include "settings/secretstore.h"

#include <chrono>
#include <memory>

// The password in the platform's secret store, never in a plain-text
// fallback. On Linux the store is the Secret Service (gnome-keyring,
// KeePassXC, ...), spoken to directly over the session bus; elsewhere
// QtKeychain's Credential Manager or Keychain. Entries are named by the
// caller under the service name, in the form QtKeychain has always used
// (attributes "server" = service, "user" = entry), so entries written by
// earlier versions are found.
//
// readPasswordLater() never waits. The other calls wait in a local event
// loop that leaves user input queued, for at most the timeout, and only
// when no call is pending: a call behind one that hangs (or behind an
// unlock prompt the user has not answered yet) would wait as long. Such a
// call answers NoAnswer at once instead; once the pending call ends, calls
// go through again.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    explicit KeychainSecretStore(const QString &service = QStringLiteral("Zevur-Ezaz"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);
    ~KeychainSecretStore() override;

    Result readPassword(const QString &entry, QString &password) override;
    Result writePassword(const QString &entry, const QString &password) override;
    Result deletePassword(const QString &entry) override;
    void readPasswordLater(const QString &entry, QObject *context, ReadDone done) override;

    // What the platform's store keeps between calls; shared with calls that
    // may outlive this object.
    struct State;

private:
    Result wait(const std::function<void(ReadDone)> &start, QString *password = nullptr);

    std::shared_ptr<State> m_state;
};
