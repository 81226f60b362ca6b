#include "mainwindow/sessionrestore.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QtTest>

// The session manager reads the restart hint after the application answered
// a logout (commit) or a checkpoint (save state); either way it must say
// "never", or the next login starts a second copy beside the autostart one.
class TestSessionRestore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void restartNever_data();
    void restartNever();

private:
    QSessionManager *m_manager = nullptr;
};

void TestSessionRestore::initTestCase()
{
    // The application's own manager, the one the platform hands to the requests.
    m_manager = qApp->findChild<QSessionManager *>();
    QVERIFY(m_manager);
    KeepOutOfSessionRestore(*qApp);
}

void TestSessionRestore::restartNever_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("logout: commit data") << true;
    QTest::newRow("checkpoint: save state") << false;
}

void TestSessionRestore::restartNever()
{
    QFETCH(bool, logout);
    m_manager->setRestartHint(QSessionManager::RestartIfRunning);
    if (logout)
        emit qApp->commitDataRequest(*m_manager);
    else
        emit qApp->saveStateRequest(*m_manager);
    QCOMPARE(m_manager->restartHint(), QSessionManager::RestartNever);
}

QTEST_MAIN(TestSessionRestore)
#include "tst_sessionrestore.moc"
