#include "memorysecretstore.h"

SecretStore::Result MemorySecretStore::readPassword(QString &out)
{
    if (!available)
        return Result::Unavailable;
    if (!password)
        return Result::NotFound;
    out = *password;
    return Result::Ok;
}

SecretStore::Result MemorySecretStore::writePassword(const QString &value)
{
    if (!available)
        return Result::Unavailable;
    password = value;
    return Result::Ok;
}

SecretStore::Result MemorySecretStore::deletePassword()
{
    if (!available)
        return Result::Unavailable;
    password.reset();
    return Result::Ok;
}
