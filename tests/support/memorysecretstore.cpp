/*
 * Each store operation is packed as a closure that works out its result only when it runs; call
 * either runs it at once and delivers the answer queued to the caller's context, or, with hold
 * set, keeps it in m_held until answerHeld or answerFirstHeld runs it against the store as it
 * stands then. A refusal comes before every other answer, and whenAvailable callbacks wait until
 * appear.
 */
#include "memorysecretstore.h"

// Unavailable is checked before NoAnswer, so a store that is both unavailable and not answering
// reports Unavailable.
std::optional<SecretStore::Result> MemorySecretStore::refusal() const
{
    if (!available)
        return Result::Unavailable;
    if (!answering)
        return Result::NoAnswer;
    return std::nullopt;
}

void MemorySecretStore::read(const QString &entry, QObject *context, Done done)
{
    // Counted when asked, even if the call is then held or its answer is never delivered.
    ++readsAsked;
    call(context, [this, entry]() -> std::pair<Result, QString> {
        if (const auto refused = refusal())
            return {*refused, {}};
        // readResult overrides an entry that exists, but a refusal still comes first.
        if (readResult)
            return {*readResult, readText};
        if (!entries.contains(entry))
            return {Result::NotFound, {}};
        return {Result::Ok, entries.value(entry)};
    }, std::move(done));
}

void MemorySecretStore::write(const QString &entry, const QString &password, QObject *context,
                              Done done)
{
    ++writesAsked;
    call(context, [this, entry, password]() -> std::pair<Result, QString> {
        if (const auto refused = refusal())
            return {*refused, {}};
        // With forgetsWrites the write still answers Ok, so the caller cannot tell it was lost.
        if (!forgetsWrites)
            entries.insert(entry, password);
        return {Result::Ok, {}};
    }, std::move(done));
}

void MemorySecretStore::remove(const QString &entry, QObject *context, Done done)
{
    call(context, [this, entry]() -> std::pair<Result, QString> {
        if (const auto refused = refusal())
            return {*refused, {}};
        // Removing an entry that is not there also answers Ok.
        entries.remove(entry);
        return {Result::Ok, {}};
    }, std::move(done));
}

void MemorySecretStore::whenAvailable(QObject *context, std::function<void()> appeared)
{
    m_waitingForService.emplace_back(context, std::move(appeared));
}

void MemorySecretStore::appear()
{
    available = true;
    // The list is taken out first, so a callback that calls whenAvailable again is kept for a
    // later appear instead of being run now; callbacks whose context was destroyed are dropped.
    auto waiting = std::exchange(m_waitingForService, {});
    for (const auto &[context, appeared] : waiting) {
        if (context)
            appeared();
    }
}

void MemorySecretStore::call(QObject *context, Operation operation, Done done)
{
    HeldCall call{context, std::move(operation), std::move(done)};
    if (hold) {
        m_held.push_back(std::move(call));
        return;
    }
    // The store is asked now and answers from the event loop, as a real one.
    const auto [result, text] = call.operation();
    // Result and text are captured by value; if the context is destroyed before the event loop
    // runs, Qt discards the queued call and done never runs.
    QMetaObject::invokeMethod(
        context, [done = call.done, result, text] { done(result, text); }, Qt::QueuedConnection);
}

void MemorySecretStore::answer(const HeldCall &call)
{
    // A held call whose context was destroyed is neither run nor answered, so it also changes no
    // entries.
    if (!call.context)
        return;
    const auto [result, text] = call.operation();
    // Unlike call, a held answer is delivered directly, inside answerHeld or answerFirstHeld.
    call.done(result, text);
}

void MemorySecretStore::answerHeld()
{
    // Taken out first, so calls made from a done callback while hold is still set are held anew
    // rather than answered in this round.
    const std::vector<HeldCall> held = std::exchange(m_held, {});
    for (const HeldCall &call : held)
        answer(call);
}

void MemorySecretStore::answerFirstHeld()
{
    if (m_held.empty())
        return;
    // Copied before the erase, which destroys the element in the vector.
    const HeldCall call = m_held.front();
    m_held.erase(m_held.begin());
    answer(call);
}

std::optional<QString> MemorySecretStore::password() const
{
    // QMap iterates in key order, so with several other entries this gives the one with the
    // smallest key.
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
