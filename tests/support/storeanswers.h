#pragma once

#include "settings/fieldstore.h"
#include "settings/secretstore.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

// The secret store and the field store answer later, from the event loop;
// these wait for the answer, so that a test reads top to bottom.

// Lets every answer already on its way arrive, and what follows from it.
inline void Settle()
{
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
}

struct StoreAnswer {
    SecretStore::Result result = SecretStore::Result::NoAnswer;
    QString text;
    bool came = false;
};

template<typename Call>
StoreAnswer AwaitStore(Call call, int timeoutMs = 30000)
{
    QObject context;
    StoreAnswer answer;
    call(&context, [&answer](SecretStore::Result result, const QString &text) {
        answer = {result, text, true};
    });
    // A call that never answers comes back as NoAnswer, with came false.
    if (!QTest::qWaitFor([&answer] { return answer.came; }, timeoutMs))
        return {};
    return answer;
}

inline StoreAnswer ReadEntry(SecretStore &store, const QString &entry)
{
    return AwaitStore([&](QObject *context, SecretStore::Done done) {
        store.read(entry, context, std::move(done));
    });
}

inline StoreAnswer WriteEntry(SecretStore &store, const QString &entry, const QString &password)
{
    return AwaitStore([&](QObject *context, SecretStore::Done done) {
        store.write(entry, password, context, std::move(done));
    });
}

inline StoreAnswer RemoveEntry(SecretStore &store, const QString &entry)
{
    return AwaitStore([&](QObject *context, SecretStore::Done done) {
        store.remove(entry, context, std::move(done));
    });
}

struct PasswordAnswer {
    FieldStore::LoadOutcome loaded;
    SecretStore::Result result = SecretStore::Result::NoAnswer;
};

inline PasswordAnswer ReadPassword(FieldStore &store, int timeoutMs = 30000)
{
    std::optional<PasswordAnswer> answer;
    store.ReadPassword([&answer](const FieldStore::LoadOutcome &loaded, SecretStore::Result result) {
        answer = PasswordAnswer{loaded, result};
    });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, timeoutMs))
        return {{QStringLiteral("<no answer>"), {}}, SecretStore::Result::NoAnswer};
    Settle();
    return *answer;
}

inline FieldStore::SaveOutcome SavePassword(FieldStore &store, const QString &text,
                                            int timeoutMs = 30000)
{
    std::optional<FieldStore::SaveOutcome> outcome;
    store.SavePassword(text, [&outcome](const FieldStore::SaveOutcome &saved) { outcome = saved; });
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, timeoutMs))
        return {false, QStringLiteral("<no answer>"), false, {}};
    Settle();
    return *outcome;
}
