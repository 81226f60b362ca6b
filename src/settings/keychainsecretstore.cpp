/*
 * Sends read, write and remove to the platform backend through start. start answers at once when
 * the backend is unreachable or another call is still pending; otherwise it marks the store
 * pending and wraps the answer so that the flag is cleared. Every answer goes through the event
 * loop. The state is shared with each wrapped answer, so an answer arriving after the store is
 * gone still finds its flag. The destructor tells the backend to give up on calls still open.
 */
#include "settings/keychainsecretstore.h"

#include <QPointer>

struct KeychainSecretStore::State {
    std::shared_ptr<SecretBackend> backend;
    bool pending = false; // a call started and not answered yet
};

KeychainSecretStore::KeychainSecretStore(Prompting prompting, const QString &service)
    : m_state(std::make_shared<State>(State{CreateSecretBackend(service, prompting)}))
{
}

KeychainSecretStore::~KeychainSecretStore()
{
    // Runs while m_state is still held here. Answers that come later reach only the shared State
    // copy, not this object.
    m_state->backend->giveUp();
}

namespace {

// Handed on from the event loop, never from inside the call, and only while
// the caller is still there.
void Deliver(QObject *context, const SecretStore::Done &done, SecretStore::Result result,
             const QString &password)
{
    // Queued, so done runs after read, write or remove has returned, even for an immediate
    // refusal. If context is deleted before the event is handled, Qt drops the call.
    QMetaObject::invokeMethod(
        context, [done, result, password] { done(result, password); }, Qt::QueuedConnection);
}

} // namespace

void KeychainSecretStore::read(const QString &entry, QObject *context, Done done)
{
    // The lambda captures entry by reference. That is valid only because start invokes call before
    // it returns.
    start(context, std::move(done),
          [&](Done answer) { m_state->backend->read(entry, std::move(answer)); });
}

void KeychainSecretStore::write(const QString &entry, const QString &password, QObject *context,
                                Done done)
{
    start(context, std::move(done),
          [&](Done answer) { m_state->backend->write(entry, password, std::move(answer)); });
}

void KeychainSecretStore::remove(const QString &entry, QObject *context, Done done)
{
    start(context, std::move(done),
          [&](Done answer) { m_state->backend->remove(entry, std::move(answer)); });
}

void KeychainSecretStore::whenAvailable(QObject *context, std::function<void()> appeared)
{
    m_state->backend->whenAvailable(context, std::move(appeared));
}

void KeychainSecretStore::start(QObject *context, Done done, const std::function<void(Done)> &call)
{
    // Checked before pending, so an unreachable backend never marks a call as started.
    if (!m_state->backend->reachable())
        return Deliver(context, done, Result::Unavailable, {});
    if (m_state->pending)
        return Deliver(context, done, Result::NoAnswer, {});
    m_state->pending = true;
    // The state copy keeps the pending flag alive if the store is destroyed first. The QPointer
    // turns null when context is deleted, and the answer is then dropped, though the flag is still
    // cleared.
    call([state = m_state, context = QPointer<QObject>(context),
          done = std::move(done)](Result result, const QString &password) {
        // The next call may start as soon as this answer is handed on.
        state->pending = false;
        if (context)
            Deliver(context, done, result, password);
    });
}
