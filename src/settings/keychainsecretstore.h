#pragma once

#include "settings/secretbackend.h"
#include "settings/secretstore.h"

#include <memory>

// The password in the platform's secret store, never in a plain-text
// fallback. On Linux the store is the Secret Service (gnome-keyring,
// KeePassXC, ...), spoken to directly over the session bus; elsewhere
// QtKeychain's Credential Manager or Keychain. Entries are named by the
// caller under the service name, in the form QtKeychain has always used
// (attributes "server" = service, "user" = entry), so entries written by
// earlier versions are found.
//
// One call at a time: a call while another is pending (behind a hung
// service, or an unlock prompt the user has not answered yet) answers
// NoAnswer at once instead of queueing behind it; once the pending call
// ends, calls go through again.
class KeychainSecretStore : public SecretStore {
public:
    using Prompting = SecretBackend::Prompting;

    explicit KeychainSecretStore(Prompting prompting = Prompting::Allowed,
                                 const QString &service = QStringLiteral("Zevur-Ezaz"));
    ~KeychainSecretStore() override;

    void read(const QString &entry, QObject *context, Done done) override;
    void write(const QString &entry, const QString &password, QObject *context,
               Done done) override;
    void remove(const QString &entry, QObject *context, Done done) override;
    void whenAvailable(QObject *context, std::function<void()> appeared) override;

    // What the platform's store keeps between calls; shared with calls that
    // may outlive this object.
    struct State;

private:
    void start(QObject *context, Done done, const std::function<void(Done)> &call);

    std::shared_ptr<State> m_state;
};
