/*
 * Tests TerminationWatcher, which turns SIGTERM into a terminationRequested signal emitted from
 * the event loop, keeps only one active instance, and on destruction puts back the SIGTERM
 * handling it found.
 */
#include "desktop/terminationwatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestTerminationWatcher : public QObject {
    Q_OBJECT
private slots:
    void requestArrivesThroughEventLoop();
    void onlyOneWatcher();
    void restoresPreviousHandling();
};

void TestTerminationWatcher::requestArrivesThroughEventLoop()
{
    TerminationWatcher watcher;
    QVERIFY(watcher.isActive());
    QSignalSpy requested(&watcher, &TerminationWatcher::terminationRequested);

    QCOMPARE(::raise(SIGTERM), 0);
    // The count is still zero after raise returns, so the signal is emitted later from the event
    // loop, not inside the handler.
    QCOMPARE(requested.count(), 0); // not from inside the system's signal
    QVERIFY(requested.wait(5000));

    // Two requests before the loop runs come as one or two, never lost.
    QCOMPARE(::raise(SIGTERM), 0);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(requested.wait(5000));
}

void TestTerminationWatcher::onlyOneWatcher()
{
    TerminationWatcher first;
    TerminationWatcher second;
    QVERIFY(first.isActive());
    // The second watcher stays inactive while the first is alive.
    QVERIFY(!second.isActive());
}

void TestTerminationWatcher::restoresPreviousHandling()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // SIGTERM is set to be ignored first; the earlier handling is kept to restore it at the end.
    QCOMPARE(::sigaction(SIGTERM, &ignore, &before), 0);
    {
        TerminationWatcher watcher;
        struct sigaction during {};
        ::sigaction(SIGTERM, nullptr, &during);
        QVERIFY(during.sa_handler != SIG_IGN);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, &before, &after);
    // Putting back the original reads what the destroyed watcher left: the ignore it replaced.
    QVERIFY(after.sa_handler == SIG_IGN);
}

QTEST_GUILESS_MAIN(TestTerminationWatcher)
#include "tst_terminationwatcher.moc"
