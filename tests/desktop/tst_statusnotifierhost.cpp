/*
 * Tests StatusNotifierHost, which reports through present() and the appeared signal whether a tray
 * watcher with a registered host is on the session bus. A Panel owns a worker thread with its own
 * named bus connection. On that connection it exports a FakeWatcher and claims the watcher's
 * service name; stopping drops the connection, so the name vanishes as if the panel process had
 * ended. The tests start, stop and restart the panel before or after creating the host and allow
 * kHearWithinMs for each change to be noticed.
 */
#include "desktop/statusnotifierhost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// How soon the program must hear of a panel that starts.
constexpr int kHearWithinMs = 1000;

} // namespace

// A panel's StatusNotifierWatcher as panels run it: the bus name, a host
// registered with it (or not yet) and the signal when one registers.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    bool hostRegistered() const { return m_hostRegistered; }

    // The flag is set before the signal, so a host that reads the property on hearing the signal
    // already sees true.
    void registerHost()
    {
        m_hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierHostRegistered();

private:
    bool m_hostRegistered = false;
};

// The panel runs on a thread and a bus connection of its own, as another
// process would: the host's first question blocks the test's thread.
class Panel {
public:
    Panel()
    {
        // Work sent to m_context runs on the panel thread, which answers the host's blocking calls
        // while the test's thread waits.
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }

    ~Panel()
    {
        // stop needs the thread's event loop still running, since its blocking call would
        // otherwise wait forever.
        stop();
        m_thread.quit();
        m_thread.wait();
    }

    void start(bool hostRegistered)
    {
        inThread([this, hostRegistered] {
            // Each start uses a new name (panel-1, panel-2, …) because connectToBus with a name
            // still in use returns that earlier connection.
            m_connectionName = QStringLiteral("panel-%1").arg(++m_starts);
            QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
            m_watcher = std::make_unique<FakeWatcher>();
            if (hostRegistered)
                m_watcher->registerHost();
            bus.registerObject(QString::fromLatin1(StatusNotifierHost::kWatcherPath),
                               m_watcher.get(),
                               QDBusConnection::ExportAllSignals
                                   | QDBusConnection::ExportAllProperties);
            // The service name is claimed only after the watcher is exported, so a host that sees
            // the name finds the object already there.
            QVERIFY(bus.registerService(QString::fromLatin1(StatusNotifierHost::kWatcherService)));
        });
    }

    void registerHost()
    {
        inThread([this] { m_watcher->registerHost(); });
    }

    void stop()
    {
        inThread([this] {
            // Does nothing when the panel was never started, as in the destructor.
            if (!m_watcher)
                return;
            // Dropping the connection releases the service name, which is how the host learns the
            // panel is gone.
            QDBusConnection::disconnectFromBus(m_connectionName);
            m_watcher.reset();
        });
    }

private:
    template <typename Work>
    void inThread(Work work)
    {
        // The caller waits until the work has finished on the panel thread, so after start returns
        // the name is taken; calling this from the panel thread itself would deadlock.
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeWatcher> m_watcher;
    QString m_connectionName;
    int m_starts = 0;
};

class TestStatusNotifierHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void panelAtStart_data();
    void panelAtStart();
    void panelStartedLater_data();
    void panelStartedLater();
    void hostRegisteringLater();
    void panelRestarted();
};

void TestStatusNotifierHost::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "no session bus: run the test under dbus-run-session");
}

// A host must be registered with the watcher: Qt asks for that before it
// takes the D-Bus tray.
void TestStatusNotifierHost::panelAtStart_data()
{
    QTest::addColumn<bool>("hostRegistered");

    QTest::newRow("watcher with host") << true;
    QTest::newRow("watcher without host") << false;
}

void TestStatusNotifierHost::panelAtStart()
{
    QFETCH(bool, hostRegistered);
    Panel panel;
    panel.start(hostRegistered);

    StatusNotifierHost host(QDBusConnection::sessionBus());

    // present() must be settled inside the constructor, without waiting for the event loop.
    QCOMPARE(host.present(), hostRegistered);
}

void TestStatusNotifierHost::panelStartedLater_data()
{
    QTest::addColumn<int>("delayMs");

    QTest::newRow("at once") << 0;
    QTest::newRow("after 3 s") << 3000;
}

void TestStatusNotifierHost::panelStartedLater()
{
    QFETCH(int, delayMs);
    Panel panel;
    StatusNotifierHost host(QDBusConnection::sessionBus());
    QSignalSpy appeared(&host, &StatusNotifierHost::appeared);
    QVERIFY(!host.present());
    // The event loop runs meanwhile, so any stray signal would reach the spy.
    QTest::qWait(delayMs);
    QVERIFY(appeared.isEmpty());

    panel.start(true);

    QTRY_COMPARE_WITH_TIMEOUT(appeared.size(), 1, kHearWithinMs);
    QVERIFY(host.present());
}

// The watcher comes first, its panel's host a moment later.
void TestStatusNotifierHost::hostRegisteringLater()
{
    Panel panel;
    StatusNotifierHost host(QDBusConnection::sessionBus());
    QSignalSpy appeared(&host, &StatusNotifierHost::appeared);
    panel.start(false);
    QTest::qWait(200);
    QVERIFY(appeared.isEmpty());
    QVERIFY(!host.present());

    panel.registerHost();

    QTRY_COMPARE_WITH_TIMEOUT(appeared.size(), 1, kHearWithinMs);
    QVERIFY(host.present());
}

void TestStatusNotifierHost::panelRestarted()
{
    Panel panel;
    panel.start(true);
    StatusNotifierHost host(QDBusConnection::sessionBus());
    QSignalSpy appeared(&host, &StatusNotifierHost::appeared);
    QVERIFY(host.present());

    panel.stop();
    // A stop must be noticed without any appeared signal; only the later start may add one.
    QTRY_VERIFY_WITH_TIMEOUT(!host.present(), kHearWithinMs);
    panel.start(true);

    QTRY_COMPARE_WITH_TIMEOUT(appeared.size(), 1, kHearWithinMs);
    QVERIFY(host.present());
}

QTEST_GUILESS_MAIN(TestStatusNotifierHost)
#include "tst_statusnotifierhost.moc"
