#include "common/appstate.h"
#include "desktop/showmainwindow.h"
#include "desktop/trayicon.h"
#include "support/scriptedtrayhost.h"

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

QIcon testIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

const QString kProgramTip = QStringLiteral(" Zevur-Ezaz: Klicken für Dialog ... ");

// A grey icon: no mark colour hides in it.
QIcon plainIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(0x80, 0x80, 0x80));
    return QIcon(pixmap);
}

// The colour a person would name: the mark's three, grey, or other.
QString colourName(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (qAbs(r - g) < 16 && qAbs(g - b) < 16)
        return QStringLiteral("grey");
    if (g > r + 60 && g > b + 60)
        return QStringLiteral("green");
    if (r > 200 && g > 120 && g < 200 && b < 80)
        return QStringLiteral("amber");
    if (r > 180 && g < 80 && b < 80)
        return QStringLiteral("red");
    return QStringLiteral("other");
}

} // namespace

Q_DECLARE_METATYPE(TrafficLevel)

class TestTrayIcon : public QObject {
    Q_OBJECT
private slots:
    void activation_data();
    void activation();
    void noContextMenu();
    void tip_data();
    void tip();
    void removedIconIsGone();
    void hideOrMinimize_data();
    void hideOrMinimize();
    void iconWaitsForTray();
    void waitingWindowMovesToTray_data();
    void waitingWindowMovesToTray();
    void showMainWindowRestoresMinimized();
    void stateIcon_data();
    void stateIcon();
    void stateReplacesStartTip();
};

// The main window as the program wires it: a press on the icon shows it
// through ShowMainWindow, which also ends autostart mode.
void TestTrayIcon::activation_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("shows");

    QTest::newRow("left press") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("right press") << QSystemTrayIcon::Context << true;
    QTest::newRow("double-click") << QSystemTrayIcon::DoubleClick << false;
    QTest::newRow("middle button") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false;
}

void TestTrayIcon::activation()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, shows);

    AppState state;
    state.AutoStartMode = true;
    QWidget form1;
    ScriptedTrayHost host;
    TrayIcon tray(host);
    QObject::connect(&tray, &TrayIcon::pressed, [&] {
        ShowMainWindow(form1, [&] { state.AutoStartMode = false; });
    });
    tray.TrayAdd(0, testIcon(), kProgramTip);
    QSystemTrayIcon *icon = tray.icon(0);
    QVERIFY(icon);

    emit icon->activated(reason);

    QCOMPARE(form1.isVisible(), shows);
    QCOMPARE(state.AutoStartMode, !shows);
}

void TestTrayIcon::noContextMenu()
{
    ScriptedTrayHost host;
    TrayIcon tray(host);
    tray.TrayAdd(0, testIcon(), kProgramTip);
    QVERIFY(tray.icon(0));
    QCOMPARE(tray.icon(0)->contextMenu(), nullptr);
}

void TestTrayIcon::tip_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("shown");

    const QString exact(63, u'x');
    QTest::newRow("the program's tip") << kProgramTip << kProgramTip;
    QTest::newRow("63 characters") << exact << exact;
    QTest::newRow("64 characters") << exact + u'y' << exact;
    QTest::newRow("much longer") << exact + QString(100, u'ü') << exact;
}

void TestTrayIcon::tip()
{
    QFETCH(QString, tip);
    QFETCH(QString, shown);
    ScriptedTrayHost host;
    TrayIcon tray(host);
    tray.TrayAdd(0, testIcon(), tip);
    QVERIFY(tray.icon(0));
    QCOMPARE(tray.icon(0)->toolTip(), shown);
}

void TestTrayIcon::removedIconIsGone()
{
    ScriptedTrayHost host;
    TrayIcon tray(host);
    tray.TrayAdd(0, testIcon(), kProgramTip);
    QVERIFY(tray.trayVisible());
    tray.TrayRemove(0);
    QCOMPARE(tray.icon(0), nullptr);
    QVERIFY(!tray.trayVisible());
}

// Hiding is only safe with an icon to come back by; otherwise the window is
// minimized and stays in reach.
void TestTrayIcon::hideOrMinimize_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("iconAdded");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("tray with icon") << true << true << true;
    QTest::newRow("tray, no icon") << true << false << false;
    QTest::newRow("no tray") << false << true << false;
}

void TestTrayIcon::hideOrMinimize()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, iconAdded);
    QFETCH(bool, hidden);

    ScriptedTrayHost host(trayAvailable);
    TrayIcon tray(host);
    if (iconAdded)
        tray.TrayAdd(0, testIcon(), kProgramTip);
    QWidget form1;
    form1.show();

    tray.hideOrMinimize(form1);

    QCOMPARE(form1.isVisible(), !hidden);
    QCOMPARE(form1.isMinimized(), !hidden);
}

// Qt settles on one kind of tray when its first icon is made: none is made
// before a notification area is there. The icon then comes with the state
// given meanwhile.
void TestTrayIcon::iconWaitsForTray()
{
    ScriptedTrayHost host(false);
    TrayIcon tray(host);
    tray.TrayAdd(0, plainIcon(), kProgramTip);
    QCOMPARE(tray.icon(0), nullptr);
    QVERIFY(!tray.trayVisible());
    const QString tip = QStringLiteral("Zevur-Ezaz: 950 MB von 1000 MB (95 %)");
    tray.showState(0, plainIcon(), TrafficLevel::NearLimit, tip);

    host.setPresent(true);

    QSystemTrayIcon *icon = tray.icon(0);
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QVERIFY(tray.trayVisible());
    QCOMPARE(icon->toolTip(), tip);
    QCOMPARE(colourName(icon->icon().pixmap(24).toImage().pixel(18, 18)),
             QStringLiteral("amber"));
    host.setPresent(false);
    QVERIFY(!tray.trayVisible());
    host.setPresent(true);
    QCOMPARE(tray.icon(0), icon);
}

// The window minimized for want of a tray moves into the first one that
// appears, but not once the user has it back, nor when there is no icon to
// come back by.
void TestTrayIcon::waitingWindowMovesToTray_data()
{
    QTest::addColumn<bool>("broughtBack");
    QTest::addColumn<bool>("iconRemoved");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("waiting") << false << false << true;
    QTest::newRow("brought back") << true << false << false;
    QTest::newRow("icon removed") << false << true << false;
}

void TestTrayIcon::waitingWindowMovesToTray()
{
    QFETCH(bool, broughtBack);
    QFETCH(bool, iconRemoved);
    QFETCH(bool, hidden);

    ScriptedTrayHost host(false);
    TrayIcon tray(host);
    tray.TrayAdd(0, testIcon(), kProgramTip);
    QWidget form1;
    tray.hideOrMinimize(form1);
    QVERIFY(form1.isVisible());
    if (broughtBack)
        tray.windowBroughtBack();
    if (iconRemoved)
        tray.TrayRemove(0);

    host.setPresent(true);

    QCOMPARE(form1.isVisible(), !hidden);
}

void TestTrayIcon::showMainWindowRestoresMinimized()
{
    AppState state;
    state.AutoStartMode = true;
    QWidget form1;
    form1.showMinimized();

    ShowMainWindow(form1, [&] { state.AutoStartMode = false; });

    QVERIFY(form1.isVisible());
    QVERIFY(!form1.isMinimized());
    QVERIFY(!state.AutoStartMode);
}

void TestTrayIcon::stateIcon_data()
{
    QTest::addColumn<TrafficLevel>("level");
    QTest::addColumn<QString>("mark"); // the colour in the lower right corner

    QTest::newRow("within the limit") << TrafficLevel::WithinLimit << "green";
    QTest::newRow("near the limit") << TrafficLevel::NearLimit << "amber";
    QTest::newRow("over the limit") << TrafficLevel::OverLimit << "red";
}

// Each size a panel asks for is drawn at that size, the program's icon
// still seen beside the mark. Before a check it is the program's icon alone.
void TestTrayIcon::stateIcon()
{
    const QIcon program = plainIcon();
    QCOMPARE(TrayIcon::StateIcon(program, TrafficLevel::Unknown).cacheKey(), program.cacheKey());

    QFETCH(TrafficLevel, level);
    QFETCH(QString, mark);

    const QIcon icon = TrayIcon::StateIcon(plainIcon(), level);
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        const int markCentre = size - size / 4;
        QCOMPARE(colourName(image.pixel(markCentre, markCentre)), mark);
        QCOMPARE(colourName(image.pixel(size / 4, size / 4)), QStringLiteral("grey"));
    }
}

// The start-up tip stays until the first state; a state's tip keeps all
// its lines, beyond the 63 characters of the start-up tip.
void TestTrayIcon::stateReplacesStartTip()
{
    ScriptedTrayHost host;
    TrayIcon tray(host);
    tray.showState(0, plainIcon(), TrafficLevel::OverLimit, QStringLiteral("no icon yet"));
    tray.TrayAdd(0, plainIcon(), kProgramTip);
    QCOMPARE(tray.icon(0)->toolTip(), kProgramTip);

    const QString tip = QStringLiteral("Zevur-Ezaz: 912 MB von 1000 MB (91 %)\n"
                                       "Hochrechnung: 1100 MB zum Monatsende\n"
                                       "Tagesbudget: 4,4 MB/Tag für 20 Tage");
    tray.showState(0, plainIcon(), TrafficLevel::NearLimit, tip);
    QCOMPARE(tray.icon(0)->toolTip(), tip);
    const QImage shown = tray.icon(0)->icon().pixmap(24).toImage();
    QCOMPARE(colourName(shown.pixel(18, 18)), QStringLiteral("amber"));
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
