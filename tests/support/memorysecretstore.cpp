#include "memorysecretstore.h"

std::optional<SecretStore::Result> MemorySecretStore::refusal() const
{
    if (!available)
        return Result::Unavailable;
    if (!answering)
        return Result::NoAnswer;
    return std::nullopt;
}

SecretStore::Result MemorySecretStore::readPassword(const QString &entry, QString &out)
{
    ++readsAsked;
    if (const auto refused = refusal())
        return *refused;
    if (!entries.contains(entry))
        return Result::NotFound;
    out = entries.value(entry);
    return Result::Ok;
}

SecretStore::Result MemorySecretStore::writePassword(const QString &entry, const QString &value)
{
    if (const auto refused = refusal())
        return *refused;
    if (!forgetsWrites)
        entries.insert(entry, value);
    return Result::Ok;
}

SecretStore::Result MemorySecretStore::deletePassword(const QString &entry)
{
    if (const auto refused = refusal())
        return *refused;
    entries.remove(entry);
    return Result::Ok;
}

void MemorySecretStore::readPasswordLater(const QString &entry, QObject *context, ReadDone done)
{
    if (holdReads) {
        m_held.push_back({entry, context, std::move(done)});
        return;
    }
    QString password;
    const Result result = readPassword(entry, password);
    done(result, password);
}

void MemorySecretStore::answerHeldReads()
{
    std::vector<HeldRead> held;
    held.swap(m_held);
    for (HeldRead &read : held) {
        if (!read.context)
            continue;
        QString password;
        const Result result = readPassword(read.entry, password);
        read.done(result, password);
    }
}

std::optional<QString> MemorySecretStore::password() const
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it.key() != kSharedPasswordEntry)
            return it.value();
    }
    return std::nullopt;
}

std::optional<QString> MemorySecretStore::passwordOf(const QString &entry) const
{
    if (!entries.contains(entry))
        return std::nullopt;
    return entries.value(entry);
}
