#include "settings/keychainsecretstore.h"

#include "settings/secretbackend.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <optional>

struct KeychainSecretStore::State {
    std::shared_ptr<SecretBackend> backend;
    std::chrono::milliseconds timeout;
    int pending = 0; // calls started and not answered yet
};

KeychainSecretStore::KeychainSecretStore(const QString &service, std::chrono::milliseconds timeout)
    : m_state(std::make_shared<State>(State{CreateSecretBackend(service), timeout}))
{
}

KeychainSecretStore::~KeychainSecretStore() = default;

namespace {

using Result = SecretStore::Result;

bool CanStart(const KeychainSecretStore::State &state)
{
    return state.pending == 0 && state.backend->reachable();
}

Result UnableToStart(const KeychainSecretStore::State &state)
{
    return state.backend->reachable() ? Result::NoAnswer : Result::Unavailable;
}

// Counts the call as pending until its answer arrives.
SecretStore::ReadDone Tracked(const std::shared_ptr<KeychainSecretStore::State> &state,
                              SecretStore::ReadDone done)
{
    ++state->pending;
    return [state, done = std::move(done)](Result result, const QString &password) {
        --state->pending;
        done(result, password);
    };
}

} // namespace

SecretStore::Result KeychainSecretStore::readPassword(const QString &entry, QString &password)
{
    return wait([&](ReadDone done) { m_state->backend->read(entry, std::move(done)); }, &password);
}

SecretStore::Result KeychainSecretStore::writePassword(const QString &entry,
                                                       const QString &password)
{
    return wait([&](ReadDone done) { m_state->backend->write(entry, password, std::move(done)); });
}

SecretStore::Result KeychainSecretStore::deletePassword(const QString &entry)
{
    const Result result =
        wait([&](ReadDone done) { m_state->backend->remove(entry, std::move(done)); });
    return result == Result::NotFound ? Result::Ok : result;
}

void KeychainSecretStore::readPasswordLater(const QString &entry, QObject *context, ReadDone done)
{
    if (!CanStart(*m_state)) {
        done(UnableToStart(*m_state), {});
        return;
    }
    // Handed on from the event loop, so that a caller that asks again right
    // away finds this call no longer pending.
    m_state->backend->read(
        entry, Tracked(m_state, [context = QPointer<QObject>(context),
                                 done = std::move(done)](Result result, const QString &password) {
            if (context) {
                QMetaObject::invokeMethod(
                    context, [done, result, password] { done(result, password); },
                    Qt::QueuedConnection);
            }
        }));
}

SecretStore::Result KeychainSecretStore::wait(const std::function<void(ReadDone)> &start,
                                              QString *password)
{
    if (!CanStart(*m_state))
        return UnableToStart(*m_state);
    // Shared with the call: an answer after the time-out finds the loop gone
    // and nothing here to write to.
    struct Answer {
        std::optional<Result> result;
        QString password;
        QEventLoop *loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    start(Tracked(m_state, [answer](Result result, const QString &text) {
        answer->result = result;
        answer->password = text;
        if (answer->loop)
            answer->loop->quit();
    }));
    if (!answer->result) {
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(m_state->timeout, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        answer->loop = nullptr;
    }
    if (password && answer->result == Result::Ok)
        *password = answer->password;
    return answer->result.value_or(Result::NoAnswer);
}
