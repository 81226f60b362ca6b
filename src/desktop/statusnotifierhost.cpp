/*
 * Tracks whether a StatusNotifier host is registered with the watcher, keeping the answer in
 * m_present. The constructor asks once and blocks for the answer. After that, owner changes of the
 * watcher service, the watcher's registered and unregistered signals, and asynchronous re-queries
 * all feed takeAnswer. takeAnswer raises appeared() only when the state goes from absent to
 * present.
 */
#include "desktop/statusnotifierhost.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

// The watcher's interface has the same name as its service, so the Properties Get asks for the
// property on that interface.
const QString kWatcherInterface = QString::fromLatin1(StatusNotifierHost::kWatcherService);
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Whether a host is registered with the watcher. Never starts a watcher
// that the bus could activate: only a running panel counts.
QDBusMessage hostQuery()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(StatusNotifierHost::kWatcherService),
        QString::fromLatin1(StatusNotifierHost::kWatcherPath), kPropertiesInterface,
        QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    return get;
}

// An error reply, a timeout or a reply with the wrong number of arguments counts as no host; the
// property's value comes wrapped in a variant.
bool hostRegisteredIn(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

StatusNotifierHost::StatusNotifierHost(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_services(new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), m_bus,
                                         QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(m_services, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means the watcher left the bus, taking any host registration
                // with it. A new owner is asked, since a host may already have registered with it.
                if (newOwner.isEmpty())
                    takeAnswer(false);
                else
                    askWatcher();
            });
    // A panel's host registers with the watcher shortly after the watcher
    // appears, or with a watcher that another program runs.
    m_bus.connect(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                  kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(onHostRegistered()));
    m_bus.connect(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                  kWatcherInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
                  SLOT(onHostUnregistered()));
    // Without a bus connection the query is skipped and the host counts as absent.
    if (m_bus.isConnected())
        m_present = hostRegisteredIn(m_bus.call(hostQuery(), QDBus::Block, kStartAnswerMs));
}

void StatusNotifierHost::askWatcher()
{
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuery()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // deleteLater rather than delete, because the watcher is still emitting finished; its
        // reply stays readable until control returns to the event loop.
        call->deleteLater();
        takeAnswer(hostRegisteredIn(call->reply()));
    });
}

void StatusNotifierHost::onHostRegistered()
{
    takeAnswer(true);
}

// Another host may still be registered.
void StatusNotifierHost::onHostUnregistered()
{
    askWatcher();
}

void StatusNotifierHost::takeAnswer(bool hostRegistered)
{
    // A second registration while a host is already there, or any false answer, emits nothing.
    const bool came = hostRegistered && !m_present;
    m_present = hostRegistered;
    if (came)
        emit appeared();
}
