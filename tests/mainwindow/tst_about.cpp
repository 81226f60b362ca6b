/*
 * Tests the About dialog and the texts behind it: version and system-version formatting, the About
 * text, the support mail link, and the InfoFormFreeware dialog's window, controls, placement and
 * buttons, together with AboutDialogLauncher, which reuses one open dialog. AboutFixture gives
 * every dialog an AboutEnvironment whose callbacks read the fixture's date, screen and system
 * string. Its RecordingShellOpener collects each URL a button would open instead of starting a
 * browser or mail program. Each data-driven slot gets its rows from the _data slot of the same
 * name through QFETCH. The last test runs the real event loop to show that the dialog keeps the
 * program alive after the main window closes.
 */
#include "desktop/buildsettings.h"
#include "mainwindow/aboutdialoglauncher.h"
#include "programinfo/abouttext.h"
#include "mainwindow/infoformfreeware.h"
#include "programinfo/versiontext.h"
#include "support/recordingshellopener.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

// An About environment with a settable date and screen and a fixed system.
struct AboutFixture {
    // Collects the URLs the dialog asks to open, in order, so tests compare them instead of seeing
    // a browser or mail program start.
    RecordingShellOpener opener;
    // Read through environment().today; the credit line's year range ends with this date's year,
    // so oneInstance changes it to tell a reused dialog from a rebuilt one.
    QDate today {2031, 12, 31};
    // The screen the dialog places itself on; placement sets it for each row.
    QRect screen {0, 0, 1024, 768};
    QString system = QStringLiteral("Windows 5.1.2600");

    // The callbacks capture this, so the fixture must outlive every dialog or launcher built from
    // the result; each test declares the fixture first, so it is destroyed last.
    AboutEnvironment environment()
    {
        AboutEnvironment result;
        result.opener = &opener;
        result.today = [this] { return today; };
        result.screenGeometry = [this] { return screen; };
        result.systemNameAndVersion = [this] { return system; };
        return result;
    }
};

// The About text separates its lines with carriage returns only, and the third line is the credit
// line with the year; value(2) yields an empty string for a shorter text, so a short text fails
// the caller's contains check instead of reading out of range.
QString creditLine(const QString &aboutText)
{
    return aboutText.split(QLatin1Char('\r')).value(2);
}

} // namespace

// QTest runs the slots in declaration order and feeds each slot from the _data slot of the same
// name.
class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void systemVersion_data();
    void systemVersion();
    void runningSystem();
    void aboutText();
    void mailTarget_data();
    void mailTarget();
    void window();
    void controls_data();
    void controls();
    void placement_data();
    void placement();
    void oneInstance();
    void buttonsAndBanner();
    void outlivesMainWindow();
};

// The rows show how the mode picks the form: with bit 8 set (256, 257) the revision becomes a
// letter, with it clear (0, 1) it stays a number; bit 0 clear gives a leading blank, parentheses
// and a V, bit 0 set gives the bare text; 2 and 258 give an empty text, and 513 shows that bit 9
// does not choose the letter.
void AboutTest::versionText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");

    // Revisions below 100 carry no letter; above that the letter follows revision / 100 rounded
    // half to even: 149 → 1.49 → 1 → A, 150 → 1.5 → 2 → B, 250 → 2.5 → 2 → B, 251 → C, 350 → 3.5 →
    // 4 → D.
    QTest::newRow("256, rev 99: no letter") << 256 << 99 << " (V1.0)";
    QTest::newRow("256, rev 101") << 256 << 101 << " (V1.0 A)";
    QTest::newRow("256, rev 149") << 256 << 149 << " (V1.0 A)";
    QTest::newRow("256, rev 150: half up to even") << 256 << 150 << " (V1.0 B)";
    QTest::newRow("256, rev 250: half down to even") << 256 << 250 << " (V1.0 B)";
    QTest::newRow("256, rev 251") << 256 << 251 << " (V1.0 C)";
    QTest::newRow("256, rev 350") << 256 << 350 << " (V1.0 D)";
    QTest::newRow("257, rev 101") << 257 << 101 << "1.0 A";
    QTest::newRow("257, rev 99") << 257 << 99 << "1.0";
    QTest::newRow("258: empty") << 258 << 101 << "";
    QTest::newRow("0, rev 101") << 0 << 101 << " (V1.0.101)";
    QTest::newRow("0, rev 250") << 0 << 250 << " (V1.0.250)";
    QTest::newRow("1, rev 99") << 1 << 99 << "1.0.99";
    QTest::newRow("1, rev 150") << 1 << 150 << "1.0.150";
    QTest::newRow("2: empty") << 2 << 101 << "";
    QTest::newRow("513: bit 9 is not bit 8") << 513 << 101 << "1.0.101";
}

// Major 1 and minor 0 are fixed, so each row tests only the mode and the revision.
void AboutTest::versionText()
{
    QFETCH(int, mode);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(VersionText(mode, 1, 0, revision), expected);
}

// A release string packs as major << 24 | minor << 16 | (build & 0xFFFF), taken from its leading
// dotted numbers with the rest ignored: 5.1.2600 gives 0x05, 0x01, 0x0A28, and a missing part
// counts 0, so "5.15" reads as 5.15.0 and "generic" as 0.0.0.
void AboutTest::systemVersion_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<qint32>("packed");
    QTest::addColumn<QString>("text");

    QTest::newRow("Debian kernel") << "6.1.0-13-amd64" << qint32(0x06010000) << "6.1.0";
    QTest::newRow("patch number") << "6.18.44-fc-v1607" << qint32(0x0612002C) << "6.18.44";
    QTest::newRow("two numbers") << "5.15" << qint32(0x050F0000) << "5.15.0";
    QTest::newRow("Windows XP numbers") << "5.1.2600" << qint32(0x05010A28) << "5.1.2600";
    QTest::newRow("Windows 98 numbers") << "4.10.2222" << qint32(0x040A08AE) << "4.10.2222";
    // 70000 keeps only its low 16 bits: 0x11170 & 0xFFFF = 0x1170 = 4464.
    QTest::newRow("build cut to 16 bits") << "1.2.70000" << qint32(0x01021170) << "1.2.4464";
    QTest::newRow("empty") << "" << qint32(0) << "0.0.0";
    QTest::newRow("no number") << "generic" << qint32(0) << "0.0.0";
    // 200 = 0xC8 sets the sign bit of the qint32, yet the text still shows 200, so the major is
    // taken from the unsigned top byte.
    QTest::newRow("major above 127") << "200.1.1" << qint32(0xC8010001u) << "200.1.1";
}

// Each row is checked in both directions: the release string to the packed number, and the packed
// number back to text.
void AboutTest::systemVersion()
{
    QFETCH(QString, release);
    QFETCH(qint32, packed);
    QFETCH(QString, text);
    QCOMPARE(PackedVersionFromRelease(release), packed);
    QCOMPARE(PackedVersionText(packed), text);
}

void AboutTest::runningSystem()
{
    // On Linux the system version is the kernel's, as uname reports it.
    QCOMPARE(WindowsVersionText(), PackedVersionText(PackedVersionFromRelease(QSysInfo::kernelVersion())));
    // Both sides are lower-cased, so only the spelling of the kernel type counts, not its case.
    QCOMPARE(SystemName().toLower(), QSysInfo::kernelType().toLower());
    // The mail subject and the About environment use this joined form of name and version.
    QCOMPARE(SystemNameAndVersion(), SystemName() + QLatin1Char(' ') + WindowsVersionText());
}

void AboutTest::aboutText()
{
    // A fixed date, so the credit line's year range must end in 2031.
    const QStringList lines = AboutText(QDate(2031, 1, 1)).split(QLatin1Char('\r'));
    // Five lines: heading, blank line, credit, blank line, closing note.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("Zevur-Ezaz (V1.0 A) \u2013 kontrolliert den Traffic auf Ihrer Site bei ")
                              + kHosterAddress);
    QVERIFY(lines.at(1).isEmpty());
    // The credit line holds an en dash, the given year and a blank: the end of a year range.
    QVERIFY2(lines.at(2).contains(QStringLiteral("\u20132031 ")), qPrintable(lines.at(2)));
    QVERIFY(lines.at(3).isEmpty());
    QVERIFY(lines.at(4).startsWith(QStringLiteral("Verbesserungsvorschl\u00e4ge sind mir immer gern willkommen. ")));
    QVERIFY(lines.at(4).endsWith(QStringLiteral(" finden Sie auf meiner Web-Site unter ") + kMakerHomePage));
    // Only carriage returns separate the lines; the label turns them into line feeds, as window
    // checks.
    QVERIFY(!AboutText(QDate(2031, 1, 1)).contains(QLatin1Char('\n')));
}

void AboutTest::mailTarget_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("encoded");

    // The encoded column writes blanks as %20 and parentheses as %28 and %29.
    QTest::newRow("Windows XP") << "Windows 5.1.2600" << "Zevur-Ezaz (V1.0 A) unter Windows 5.1.2600"
                                << "Zevur-Ezaz%20%28V1.0%20A%29%20unter%20Windows%205.1.2600";
    QTest::newRow("Linux") << "Linux 6.1.0" << "Zevur-Ezaz (V1.0 A) unter Linux 6.1.0"
                           << "Zevur-Ezaz%20%28V1.0%20A%29%20unter%20Linux%206.1.0";
}

void AboutTest::mailTarget()
{
    QFETCH(QString, system);
    QFETCH(QString, subject);
    QFETCH(QString, encoded);
    // The link is built from the system string alone, with the subject percent-encoded after
    // "?subject=".
    QCOMPARE(SupportMailTarget(system),
             QStringLiteral("mailto:") + kSupportMailAddress + QStringLiteral("?subject=") + encoded);

    // Through the dialog's mail button: the mail program gets the exact subject.
    AboutFixture fixture;
    fixture.system = system;
    InfoFormFreeware dialog(fixture.environment());
    // Btn_0 is the mail button; its click must hand exactly one mailto URL to the opener.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Btn_0")), Qt::LeftButton);
    QCOMPARE(fixture.opener.opened.size(), 1);
    const QUrl mail = fixture.opener.opened.first();
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), kSupportMailAddress);
    // Decoding the query must give back the exact subject, blanks and parentheses included.
    QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
}

void AboutTest::window()
{
    AboutFixture fixture;
    InfoFormFreeware dialog(fixture.environment());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Info \u00fcber Zevur-Ezaz"));
    // A fixed size of 626 x 424; placement_data's offsets are derived from it.
    QCOMPARE(dialog.size(), QSize(626, 424));
    // Equal minimum and maximum size keep the user from resizing.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // No parent: the dialog is a top-level window of its own, which outlivesMainWindow relies on.
    QVERIFY(dialog.parentWidget() == nullptr);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no task-bar button
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label_0"));
    QVERIFY(label);
    // The label shows the About text with each carriage return turned into a line feed.
    QCOMPARE(label->text(), QString(dialog.aboutText()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->font().pixelSize(), 13);
    QVERIFY(label->autoFillBackground());

    // Tab order 4, 0, 1, 3 and the focus on "&Wer ist Zizozod?" at opening.
    const QStringList order {"Btn_4", "Btn_0", "Btn_1", "Btn_3", "Btn_4"};
    // Walks the focus chain, skipping widgets with no focus (labels, the line, the banner), and
    // expects the four buttons in this order before it comes back to Btn_4.
    QWidget *current = dialog.findChild<QWidget *>(order.first());
    for (const QString &next : order.mid(1)) {
        current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus)
            current = current->nextInFocusChain();
        QCOMPARE(current->objectName(), next);
    }
    dialog.show();
    // The focus widget is only meaningful once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QWidget *>(QStringLiteral("Btn_4")));
}

void AboutTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("toolTip");

    // Btn_4 and Btn_1 share this tool tip start, followed by the target they open.
    const QString browser = QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel ");
    // Btn_4, Btn_0 and Btn_1 sit side by side with 5 px gaps: 76 + 85 + 5 = 166 and 166 + 105 + 5
    // = 276.
    QTest::newRow("Btn 4") << "Btn_4" << "&Wer ist Zizozod?" << QRect(76, 380, 85, 37)
                           << browser + kMakerAboutPage;
    QTest::newRow("Btn 0") << "Btn_0" << "&Mail an Zizozod schreiben" << QRect(166, 380, 105, 37)
                           << "... startet Ihr E-Mail-Programm f\u00fcr eine Nachricht an mich";
    QTest::newRow("Btn 1") << "Btn_1" << "Die Startseite von &Zizozod \u00f6ffnen"
                           << QRect(276, 380, 113, 37) << browser + kMakerHomePage;
    // Btn_3 ends at 546 + 75 = 621, 5 px inside the 626 px dialog.
    QTest::newRow("Btn 3") << "Btn_3" << "Fenster &schliessen" << QRect(546, 380, 75, 37)
                           << "... bringt Sie zur\u00fcck zum Programm";
    QTest::newRow("Image1") << "Image1" << "" << QRect(6, 8, 61, 409)
                            << "Klicken Sie hier, um noch mehr interessante Zizozod-Programme kennenzulernen ...";
    QTest::newRow("Label 0") << "Label_0" << "" << QRect(76, 8, 541, 361) << "";
    QTest::newRow("Line1") << "Line1" << "" << QRect(76, 372, 544, 2) << "";
}

void AboutTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(QString, toolTip);
    AboutFixture fixture;
    InfoFormFreeware dialog(fixture.environment());
    auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->toolTip(), toolTip);
    // The caption is only compared for push buttons; the banner, the label and the line have none.
    if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
}

// The 626 x 424 dialog is centred only on a screen wider than 640 and higher than 480, the offsets
// halved with the remainder dropped: 800 x 600 gives (174 / 2, 176 / 2) = (87, 88) and 641 x 481
// gives (15 / 2, 57 / 2) = (7, 28).
void AboutTest::placement_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("640 x 480: top left") << QRect(0, 0, 640, 480) << QPoint(0, 0);
    QTest::newRow("800 x 480: top left") << QRect(0, 0, 800, 480) << QPoint(0, 0);
    QTest::newRow("1024 x 480: top left") << QRect(0, 0, 1024, 480) << QPoint(0, 0);
    QTest::newRow("640 x 768: top left") << QRect(0, 0, 640, 768) << QPoint(0, 0);
    QTest::newRow("800 x 600: centred") << QRect(0, 0, 800, 600) << QPoint(87, 88);
    QTest::newRow("641 x 481: remainder dropped") << QRect(0, 0, 641, 481) << QPoint(7, 28);
    // On a second screen the screen's origin is added: 1920 + 87 = 2007 and 100 + 88 = 188.
    QTest::newRow("second screen, small") << QRect(1920, 0, 800, 480) << QPoint(1920, 0);
    QTest::newRow("second screen, centred") << QRect(1920, 100, 800, 600) << QPoint(2007, 188);
}

void AboutTest::placement()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, position);
    AboutFixture fixture;
    fixture.screen = screen;
    InfoFormFreeware dialog(fixture.environment());
    // The constructor places the dialog, so no show is needed before reading its position.
    QCOMPARE(dialog.pos(), position);
}

void AboutTest::oneInstance()
{
    AboutFixture fixture;
    AboutDialogLauncher launcher(fixture.environment());
    launcher.ShowAboutDialog();
    // A QPointer, so the test can see when the dialog object is gone.
    QPointer<InfoFormFreeware> first = launcher.dialog();
    QVERIFY(first && first->isVisible());
    QCOMPARE(creditLine(first->aboutText()).contains(QStringLiteral("2031")), true);

    // A second "&Info" after the turn of the year: the same dialog, not rebuilt.
    fixture.today = QDate(2032, 1, 1);
    // The second call only brings the open dialog back; its text keeps the year it was built with.
    launcher.ShowAboutDialog();
    QCOMPARE(launcher.dialog(), first.data());
    QVERIFY(creditLine(first->aboutText()).contains(QStringLiteral("2031")));
    // Counts the top-level About dialogs to prove that no second one was built.
    int dialogs = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        dialogs += qobject_cast<InfoFormFreeware *>(widget) ? 1 : 0;
    QCOMPARE(dialogs, 1);

    // Closed and opened again: loaded afresh, with the new year.
    QVERIFY(first->close());
    // The launcher drops the dialog as soon as it closes, while the object itself may go only
    // later, so the test waits for the QPointer to clear.
    QVERIFY(!launcher.dialog());
    QTRY_VERIFY(first.isNull());
    launcher.ShowAboutDialog();
    QVERIFY(launcher.dialog());
    // The new dialog reads the date afresh and shows 2032.
    QVERIFY(creditLine(launcher.dialog()->aboutText()).contains(QStringLiteral("2032")));
}

void AboutTest::buttonsAndBanner()
{
    AboutFixture fixture;
    AboutDialogLauncher launcher(fixture.environment());
    launcher.ShowAboutDialog();
    InfoFormFreeware *dialog = launcher.dialog();
    // Btn_1 and the banner both open this address.
    const QUrl home(QStringLiteral("http://") + kMakerHomePage);

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Btn_4")), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Btn_1")), Qt::LeftButton);
    auto *banner = dialog->findChild<QLabel *>(QStringLiteral("Image1"));
    // Decoded at the size shown inside its 1 px border.
    QCOMPARE(banner->pixmap().deviceIndependentSize().toSize(), QSize(59, 407));
    QVERIFY(banner->hasScaledContents());
    QTest::mouseClick(banner, Qt::LeftButton);
    // Index 2 belongs to no button, so the list of opened URLs stays as it was.
    dialog->onBtnClicked(2); // no such button: nothing happens
    // In click order: Btn_4 opens the about page, then Btn_1 and the banner each open the home
    // page.
    QCOMPARE(fixture.opener.opened,
             (QList<QUrl>{QUrl(QStringLiteral("http://") + kMakerAboutPage), home, home}));

    QSignalSpy unloaded(&launcher, &AboutDialogLauncher::dialogUnloaded);
    // Btn_3 closes the dialog: the launcher signals dialogUnloaded once and forgets the dialog.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Btn_3")), Qt::LeftButton);
    QCOMPARE(unloaded.size(), 1);
    QVERIFY(!launcher.dialog());
}

void AboutTest::outlivesMainWindow()
{
    // As the program does once the main window is unloaded: the last window
    // that closes ends the event loop.
    QApplication::setQuitOnLastWindowClosed(true);
    // WA_DeleteOnClose makes closing the main window also delete it, as an unload of the main
    // window would.
    auto *mainWindow = new QWidget;
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->show();
    AboutFixture fixture;
    AboutDialogLauncher launcher(fixture.environment());
    launcher.ShowAboutDialog();
    QPointer<InfoFormFreeware> dialog = launcher.dialog();

    // "&OK" hides the main window; the dialog stays on the screen.
    mainWindow->hide();
    QVERIFY(dialog->isVisible());
    mainWindow->show();

    // "&Ende" unloads the main window; the dialog stays open and usable and
    // keeps the program running until it is closed too.
    bool dialogUsableAfterMainClosed = false;
    // The main window closes as soon as the loop runs; 50 ms later the dialog is checked, its
    // Btn_1 clicked and the dialog closed, and that last window's close ends the loop with 0.
    QTimer::singleShot(0, mainWindow, &QWidget::close);
    // The dialog is the timer's context, so the lambda would not run if the dialog were already
    // gone.
    QTimer::singleShot(50, dialog, [&] {
        dialogUsableAfterMainClosed = dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Btn_1")), Qt::LeftButton);
        dialog->close();
    });
    // A guard: if nothing ends the loop within 5 s it returns 3 and the comparison fails instead
    // of the test hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(3); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(dialogUsableAfterMainClosed);
    // Exactly the one URL from Btn_1, clicked after the main window had closed.
    QCOMPARE(fixture.opener.opened.size(), 1);
    QTRY_VERIFY(dialog.isNull());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
