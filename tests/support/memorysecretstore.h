#pragma once

#include "settings/secretstore.h"

#include <optional>

// Secret-store double: keeps the password in memory, or answers nothing at
// all when told to be unavailable.
class MemorySecretStore : public SecretStore {
public:
    Result readPassword(QString &password) override;
    Result writePassword(const QString &password) override;
    Result deletePassword() override;

    bool available = true;
    std::optional<QString> password;
};
