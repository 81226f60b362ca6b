/*
 * Qt Test suite for the main window Form1, its option boxes and its chart. Qt Test calls init()
 * before every test slot and cleanup() after it, so each test gets a fresh Form1 and no state
 * carries from one test to the next. Data-driven tests build their rows in the matching _data slot
 * and read one row at a time with QFETCH; controls() also uses the row's tag as the object name it
 * looks up. Tests that need keyboard focus show and activate the window through showActive(),
 * while geometry checks only wait until the window is exposed. The helpers in the anonymous
 * namespace read a control's visible text, build a three-month result and compare two images
 * loosely.
 */
#include "mainwindow/clickableimage.h"
#include "mainwindow/form1.h"
#include "mainwindow/mychart.h"
#include "mainwindow/optionbox.h"
#include "settings/fields.h"
#include "traffic/statisticsresult.h"

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// The caption, title or text a control shows.
QString shownText(const QWidget *widget)
{
    // None of these classes derives from another, so at most one branch matches. Any other widget,
    // such as the plain QFrame named Layer, gives an empty string, which is what the table expects
    // for it.
    if (auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *bar = qobject_cast<const QStatusBar *>(widget))
        return bar->currentMessage();
    return QString();
}

// Builds a successful result of three months, oldest first, in which February at 1900.5 MB is the
// peak. The chart tests compare their value-axis maximum against that peak or against the limit,
// whichever is higher. The tests read back only each row's label and its trailing number.
StatisticsResult threeMonths(float limit)
{
    StatisticsResult result;
    result.ok = true;
    result.limit = limit;
    // The trailing float of each row is the value charted; the "mär 2024" label checks that a
    // non-ASCII label comes through unchanged.
    result.months = {{"jan 2024", "1.200", "7", 1200}, {"feb 2024", "1.900,5", "8", 1900.5f},
                     {"mär 2024", "800", "9", 800}};
    // Equals March's value, the last and therefore current month.
    result.currentTraffic = 800;
    return result;
}

// Whether two pictures of one size differ by little more than the noise of
// decoding and scaling, on average over all pixels and colour channels.
bool looksAlike(const QImage &first, const QImage &second)
{
    // Pictures of different sizes count as unlike, so the loop below never reads past either
    // image's edge.
    if (first.size() != second.size())
        return false;
    // 64-bit because the sum can reach 765 per pixel, which would overflow an int on large images.
    qint64 difference = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                          + qAbs(qBlue(a) - qBlue(b));
        }
    }
    // An average of under 12 per channel per pixel. For the 135 x 55 banner that is 7425 pixels *
    // 3 * 12 = 267300 in total.
    return difference < qint64(first.width()) * first.height() * 3 * 12;
}

} // namespace

// Qt Test runs the private slots in declaration order, and for each name with a _data partner it
// runs the test once for every row that partner adds.
class TestForm1Layout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void tabOrder_data();
    void tabOrder();
    void enterAndEscapePressNothing_data();
    void enterAndEscapePressNothing();
    void accessKeys_data();
    void accessKeys();
    void historyButtonInTheFreeStrip();
    void optionBoxValue_data();
    void optionBoxValue();
    void optionBoxUserClicks_data();
    void optionBoxUserClicks();
    void optionBoxEvents_data();
    void optionBoxEvents();
    void validate_data();
    void validate();
    void validateNotOnHideOrDeactivation_data();
    void validateNotOnHideOrDeactivation();
    void passwordMask();
    void placeholderAloneUntilFirstResult();
    void chartStartsHiddenWithSampleRows();
    void chartFillsLayer_data();
    void chartFillsLayer();
    void showChart_data();
    void showChart();
    void chartKeepsEveryMonthApart_data();
    void chartKeepsEveryMonthApart();
    void chartProjection_data();
    void chartProjection();
    void monthLabelsStayWhole_data();
    void monthLabelsStayWhole();
    void barTip();
    void chartPicture_data();
    void chartPicture();
    void checkParts();
    void restoredFromMinimized();
    void banner();
    void ticker();
    void tickerRests();
    void closeRequest_data();
    void closeRequest();

private:
    void showActive();
    QWidget *control(const QString &name) const;

    // Owned by the test and replaced for every test, so windows, focus and timers from one test
    // cannot affect the next.
    std::unique_ptr<Form1> m_form;
};

void TestForm1Layout::init()
{
    m_form = std::make_unique<Form1>();
}

void TestForm1Layout::cleanup()
{
    m_form.reset();
}

// Focus and shortcut tests need the window active and not just exposed. A QVERIFY failure inside
// this helper returns only from the helper; the test is still marked failed.
void TestForm1Layout::showActive()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// The chart is made on first use, through its accessor.
QWidget *TestForm1Layout::control(const QString &name) const
{
    // findChild() would find no chart before it has been created, so the accessor is used instead.
    if (name == QLatin1String("MyChart"))
        return m_form->MyChart();
    return m_form->findChild<QWidget *>(name);
}

void TestForm1Layout::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("---"));
    // Minimum and maximum equal the size, so the window cannot be resized; together with the
    // missing maximize hint below, it keeps a fixed size.
    QCOMPARE(m_form->size(), QSize(474, 395));
    QCOMPARE(m_form->minimumSize(), QSize(474, 395));
    QCOMPARE(m_form->maximumSize(), QSize(474, 395));
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!m_form->windowIcon().isNull());
    QVERIFY(m_form->windowIcon().availableSizes().contains(QSize(16, 16)));
    QVERIFY(m_form->windowIcon().availableSizes().contains(QSize(32, 32)));
    // QFontInfo reports the family that was actually resolved, so this checks that the requested
    // font is installed, and not just that it was asked for.
    QCOMPARE(QFontInfo(m_form->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(m_form->Text1()->font()).family(), QStringLiteral("Liberation Mono"));

    // Centred on the screen when it is shown.
    showActive();
    // The available geometry leaves out panels and docks, which is the area the form is centred
    // in.
    const QPoint screenCentre = m_form->screen()->availableGeometry().center();
    // Within the window frame's margins, which are unknown before showing.
    QVERIFY((m_form->geometry().center() - screenCentre).manhattanLength() <= 8);
}

void TestForm1Layout::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("text");
    // In pixels, relative to the container (inside Layer: to its inner area).
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("value"); // option boxes only

    // Defaults describe the common case: enabled, visible, editable, and -1 for controls that are
    // not option boxes.
    auto row = [](const char *name, const char *kind, const char *container, const QString &text,
                  QRect geometry, bool enabled = true, bool shown = true, bool readOnly = false,
                  int value = -1) {
        QTest::newRow(name) << kind << container << text << geometry << enabled << shown
                            << readOnly << value;
    };
    // Each row's tag is the object name that controls() looks up.
    row("Frame1", "QGroupBox", "Form1", "Monatlicher Traffic in MB", {4, 4, 465, 201});
    row("Layer", "QFrame", "Frame1", "", {8, 20, 449, 169});
    // The chart exists, because control() creates it, but stays hidden until the first result.
    row("MyChart", "MyChart", "Layer", "", {16, 20, 229, 153}, true, false);
    // The placeholder spans Layer's width at mid height; chart rows check that the chart later
    // covers it.
    row("Label1", "QLabel", "Layer", "Es liegen noch noch keine Daten zur Auswertung vor ...",
        {2, 76, 441, 21});
    row("HistoryBtn", "QPushButton", "Frame1", "&Verlauf ...", {377, 0, 80, 19});
    row("Frame2", "QGroupBox", "Form1", "Einstellungen", {4, 208, 465, 81});
    // The caption belongs to the form and not to Frame2, although it lies inside Frame2's area: at
    // x 16 in the form it sits at 16 - 4 = 12 in Frame2, in line with PropTB_8 at 12.
    row("PropTB_9", "QLineEdit", "Form1", "Domain-Name", {16, 228, 101, 21}, true, true, true);
    // Likewise 116 in the form is 112 in Frame2, in line with PropTB_1.
    row("PropTB_0", "QLineEdit", "Form1", "", {116, 228, 101, 21});
    row("PropTB_6", "QLineEdit", "Frame2", "Login", {256, 20, 101, 21}, true, true, true);
    row("PropTB_2", "QLineEdit", "Frame2", "", {356, 20, 101, 21});
    row("PropTB_8", "QLineEdit", "Frame2", "Limit in MB", {12, 48, 101, 21}, true, true, true);
    row("PropTB_1", "QLineEdit", "Frame2", "", {112, 48, 101, 21});
    row("PropTB_7", "QLineEdit", "Frame2", "Passwort", {256, 48, 101, 21}, true, true, true);
    row("PropTB_3", "QLineEdit", "Frame2", "", {356, 48, 101, 21});
    row("Frame3", "QGroupBox", "Form1", "Steuerung", {4, 292, 465, 81});
    row("Image1", "ClickableImage", "Frame3", "", {12, 16, 137, 57});
    // The check button starts disabled; tabOrder() enables it so that it joins the tab chain.
    row("Btn_0", "QPushButton", "Frame3", "&Prüfen", {158, 16, 59, 25}, false);
    row("Btn_1", "QPushButton", "Frame3", "&OK", {220, 16, 55, 25});
    row("Btn_20", "QPushButton", "Frame3", "&Info", {278, 16, 57, 25});
    row("Btn_21", "QPushButton", "Frame3", "&Hilfe", {338, 16, 57, 25});
    row("Btn_22", "QPushButton", "Frame3", "&Ende", {398, 16, 61, 25});
    row("AutoStartChk", "OptionBox", "Frame3", "Auto&start", {158, 46, 59, 25}, true, true,
        false, 0);
    row("AutoUnloadChk", "OptionBox", "Frame3", "Autosto&p", {220, 46, 55, 25}, true, true,
        false, 0);
    // Value 2 is the grayed state that optionBoxUserClicks starts from.
    row("UsingLANChk", "OptionBox", "Frame3", "Benutze &LAN", {278, 46, 89, 25}, true, true,
        false, 2);
    row("ProxyChk", "OptionBox", "Frame3", "Benutze Prox&y", {370, 46, 89, 25}, true, true,
        false, 0);
    // Its bottom edge, 378 + 17 = 395, is the window's bottom edge.
    row("StatusDisplay", "QStatusBar", "Form1", "", {0, 378, 474, 17});
    // It lies below the 395-pixel window, outside the visible area, yet isVisible() is still true
    // because that checks only the widget's own visibility and that of its ancestors.
    row("Text1", "QPlainTextEdit", "Form1", "Text1", {30, 396, 405, 65});
}

void TestForm1Layout::controls()
{
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    QFETCH(bool, readOnly);
    QFETCH(int, value);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The data tag doubles as the object name, so each row's name and the widget it checks cannot
    // drift apart.
    QWidget *widget = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    // On failure the message shows the class the widget really has.
    QVERIFY2(widget->inherits(kind.toLatin1()), widget->metaObject()->className());
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(shownText(widget), text);
    QRect actual = widget->geometry();
    // Children of Layer are compared against its inner area. With a 2-pixel frame, for example,
    // the chart at 18,22 in Layer would be reported as 16,20.
    if (auto *frame = qobject_cast<QFrame *>(widget->parentWidget());
        frame && container == QLatin1String("Layer"))
        actual.translate(-frame->contentsRect().topLeft());
    QCOMPARE(actual, geometry);
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(widget->isVisible(), shown);
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(field->isReadOnly(), readOnly);
        // Read-only captions stay reachable by Tab, which tabOrder() and validate() rely on.
        QVERIFY(field->focusPolicy() & Qt::TabFocus); // captions too can take the focus
        // Captions draw no frame, so they look like labels, while editable fields do draw one.
        QCOMPARE(field->hasFrame(), !readOnly);
    }
    if (auto *box = qobject_cast<OptionBox *>(widget))
        QCOMPARE(box->value(), value);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // With no auto-default button in the window, Return and Enter in a field click nothing;
        // enterAndEscapePressNothing depends on this.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
}

void TestForm1Layout::tabOrder_data()
{
    QTest::addColumn<bool>("chartMade");
    QTest::addColumn<bool>("chartShown");
    QTest::addColumn<QStringList>("order");

    // Tab visits every command control first, then the read-only captions; Layer is in the chain
    // even though it is a frame.
    const QStringList commands = {"PropTB_1", "PropTB_2", "PropTB_3", "Btn_0", "Btn_1",
                                  "Btn_20", "Btn_21", "Btn_22", "AutoStartChk",
                                  "AutoUnloadChk", "UsingLANChk", "ProxyChk", "HistoryBtn",
                                  "Text1", "Layer"};
    const QStringList captions = {"PropTB_9", "PropTB_8", "PropTB_6", "PropTB_7", "PropTB_0"};
    QTest::newRow("before the first result") << false << false << commands + captions;
    QTest::newRow("chart made, still hidden") << true << false << commands + captions;
    // The chart takes the focus only once it is visible, between Layer and the captions.
    QTest::newRow("chart shown") << true << true << commands + QStringList{"MyChart"} + captions;
}

void TestForm1Layout::tabOrder()
{
    QFETCH(bool, chartMade);
    QFETCH(bool, chartShown);
    QFETCH(QStringList, order);

    // Disabled widgets are skipped by Tab, so the check button is enabled here to give the chain
    // its full length.
    m_form->Btn(Form1::CheckButton)->setEnabled(true);
    if (chartMade)
        QVERIFY(m_form->MyChart());
    if (chartShown)
        m_form->showChart(threeMonths(1000));
    showActive();
    // The first focus lands on the domain field and not on a caption.
    QCOMPARE(QApplication::focusWidget(), m_form->PropTB(DomainField));

    QStringList visited;
    // One Tab per expected entry, each recording where the focus went; a shorter or longer chain
    // shows up as a mismatch in the list.
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
}

void TestForm1Layout::enterAndEscapePressNothing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    // Two fields, a push button and an option box, so each kind of control is covered.
    for (const char *focus : {"PropTB_0", "PropTB_3", "Btn_1", "ProxyChk"}) {
        QTest::addRow("Return in %s", focus) << focus << int(Qt::Key_Return);
        QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Enter);
        QTest::addRow("Escape in %s", focus) << focus << int(Qt::Key_Escape);
    }
}

void TestForm1Layout::enterAndEscapePressNothing()
{
    QFETCH(QString, focus);
    QFETCH(int, key);

    showActive();
    QSignalSpy clicks(m_form.get(), &Form1::BtnClick);
    QSignalSpy proxyClicks(m_form.get(), &Form1::ProxyChkClick);
    control(focus)->setFocus();
    QTest::keyClick(control(focus), Qt::Key(key));
    // QPushButton answers a key press with an animated click that emits a little later, so
    // counting right away could miss it.
    QTest::qWait(150); // an animated click would land by now
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(proxyClicks.count(), 0);
    // Escape must neither close nor unload the window.
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_form->isUnloaded());
}

void TestForm1Layout::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("button"); // -1: the option box "Autostart"

    QTest::newRow("Alt+O") << int(Qt::Key_O) << 1;
    QTest::newRow("Alt+I") << int(Qt::Key_I) << 20;
    QTest::newRow("Alt+H") << int(Qt::Key_H) << 21;
    QTest::newRow("Alt+E") << int(Qt::Key_E) << 22;
    // Matches the "Auto&start" mnemonic of the option box, not a push button.
    QTest::newRow("Alt+S") << int(Qt::Key_S) << -1;
}

void TestForm1Layout::accessKeys()
{
    QFETCH(int, key);
    QFETCH(int, button);

    showActive();
    QSignalSpy clicks(m_form.get(), &Form1::BtnClick);
    QSignalSpy autoStartClicks(m_form.get(), &Form1::AutoStartChkClick);
    // Sent to the form; Qt's shortcut handling routes Alt plus the mnemonic to the control that
    // owns it.
    QTest::keyClick(m_form.get(), Qt::Key(key), Qt::AltModifier);
    if (button >= 0) {
        // QTRY because a mnemonic click on a push button is animated and emits later.
        QTRY_COMPARE(clicks.count(), 1);
        // The signal's first argument is the button's number, for example 1 for Btn_1.
        QCOMPARE(clicks.first().first().toInt(), button);
    } else {
        QTRY_COMPARE(autoStartClicks.count(), 1);
        // One click from 0 leaves the option box checked, at 1.
        QCOMPARE(m_form->AutoStartChk()->value(), 1);
        QCOMPARE(clicks.count(), 0);
    }
}

// The history's button sits in the chart frame's title line, on no other
// control, and answers Alt+V.
void TestForm1Layout::historyButtonInTheFreeStrip()
{
    showActive();
    QPushButton *button = m_form->HistoryBtn();
    // Rectangles are mapped into the form's coordinates so that widgets with different parents can
    // be compared.
    const QRect placed(button->mapTo(m_form.get(), QPoint(0, 0)), button->size());
    for (QWidget *other : m_form->findChildren<QWidget *>()) {
        // The button itself, hidden widgets, widgets that contain the button (such as Frame1) and
        // widgets in other top-level windows are skipped; everything else must not overlap it.
        if (other == button || !other->isVisible() || other->isAncestorOf(button)
            || other->window() != m_form.get())
            continue;
        const QRect area(other->mapTo(m_form.get(), QPoint(0, 0)), other->size());
        QVERIFY2(!placed.intersects(area), qPrintable(other->objectName()));
    }
    QSignalSpy clicks(m_form.get(), &Form1::HistoryBtnClick);
    QTest::keyClick(m_form.get(), Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(clicks.count(), 1);
}

void TestForm1Layout::optionBoxValue_data()
{
    // The columns are the starting value, the value set, the expected number of Click signals and
    // the value that results.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("result");

    // Setting the current value again emits no Click.
    QTest::newRow("0 -> 0") << 0 << 0 << 0 << 0;
    QTest::newRow("0 -> 1") << 0 << 1 << 1 << 1;
    QTest::newRow("1 -> 1") << 1 << 1 << 0 << 1;
    QTest::newRow("1 -> 0") << 1 << 0 << 1 << 0;
    QTest::newRow("2 -> 2") << 2 << 2 << 0 << 2;
    QTest::newRow("2 -> 0") << 2 << 0 << 1 << 0;
    QTest::newRow("1 -> 2") << 1 << 2 << 1 << 2;
    // A value outside 0 to 2 is ignored: the box keeps 1 and emits nothing.
    QTest::newRow("out of range") << 1 << 5 << 0 << 1;
}

void TestForm1Layout::optionBoxValue()
{
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(int, clicks);
    QFETCH(int, result);

    OptionBox box(QStringLiteral("Box"));
    box.setValue(start);
    // The spy is attached after the starting value is set, so only the change under test is
    // counted.
    QSignalSpy spy(&box, &OptionBox::Click);
    box.setValue(set);
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(box.value(), result);
    QCOMPARE(box.isChecked(), result != 0); // stays pressed in while checked or grayed
}

void TestForm1Layout::optionBoxUserClicks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("afterEachClick");

    // User clicks toggle between 0 and 1 only; a grayed box goes to checked first and then cycles,
    // and a click never produces 2.
    QTest::newRow("unchecked") << 0 << QList<int>{1, 0, 1};
    QTest::newRow("grayed") << 2 << QList<int>{1, 0};
}

void TestForm1Layout::optionBoxUserClicks()
{
    QFETCH(int, start);
    QFETCH(QList<int>, afterEachClick);

    OptionBox box(QStringLiteral("Box"));
    box.setValue(start);
    // The tag must survive the clicks untouched.
    box.setTag(QStringLiteral("marker"));
    box.resize(80, 25);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy spy(&box, &OptionBox::Click);
    for (qsizetype i = 0; i < afterEachClick.size(); ++i) {
        // QTest clicks at the widget's centre, which is why the box is given a size and shown
        // first.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.value(), afterEachClick[i]);
        QCOMPARE(spy.count(), i + 1);
    }
    QCOMPARE(box.tag(), QStringLiteral("marker"));
}

void TestForm1Layout::optionBoxEvents_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("event");

    // The SIGNAL macro gives the string form that QSignalSpy's const char * constructor expects.
    QTest::newRow("AutoStartChk") << "AutoStartChk" << QByteArray(SIGNAL(AutoStartChkClick()));
    QTest::newRow("AutoUnloadChk") << "AutoUnloadChk" << QByteArray(SIGNAL(AutoUnloadChkClick()));
    QTest::newRow("UsingLANChk") << "UsingLANChk" << QByteArray(SIGNAL(UsingLANChkClick()));
    QTest::newRow("ProxyChk") << "ProxyChk" << QByteArray(SIGNAL(ProxyChkClick()));
}

void TestForm1Layout::optionBoxEvents()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, event);

    // Listens on the form's own event, not on the box's Click, to check that each box is wired to
    // it.
    QSignalSpy spy(m_form.get(), event.constData());
    auto *option = m_form->findChild<OptionBox *>(box);
    QVERIFY(option);
    // Setting the current value, whatever it is, must emit nothing.
    option->setValue(option->value());
    QCOMPARE(spy.count(), 0);
    // Two real changes produce two form-level events, even for UsingLANChk, which goes 2 to 1 to
    // 0.
    option->setValue(1);
    option->setValue(0);
    QCOMPARE(spy.count(), 2);
}

void TestForm1Layout::validate_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("how"); // tab, backtab, mouse or shortcut
    QTest::addColumn<QString>("to");
    // The number each editable field reports as it loses focus: PropTB_0 to PropTB_3 report 0 to
    // 3.
    QTest::addColumn<int>("validated"); // -1: none

    QTest::newRow("tab from domain") << "PropTB_0" << "tab" << "PropTB_1" << 0;
    QTest::newRow("backtab from limit") << "PropTB_1" << "backtab" << "PropTB_0" << 1;
    QTest::newRow("tab from password") << "PropTB_3" << "tab" << "Btn_1" << 3;
    // Clicking a caption still takes the focus, because captions accept focus.
    QTest::newRow("mouse from login to a caption") << "PropTB_2" << "mouse" << "PropTB_6" << 2;
    QTest::newRow("mouse from domain to login") << "PropTB_0" << "mouse" << "PropTB_2" << 0;
    // Alt+S moves the focus to the Autostart box, and that move also validates the field being
    // left.
    QTest::newRow("shortcut from limit") << "PropTB_1" << "shortcut" << "AutoStartChk" << 1;
    // Leaving a caption or a button validates nothing.
    QTest::newRow("tab from a caption") << "PropTB_7" << "tab" << "PropTB_0" << -1;
    QTest::newRow("tab from a button") << "Btn_22" << "tab" << "AutoStartChk" << -1;
}

void TestForm1Layout::validate()
{
    QFETCH(QString, from);
    QFETCH(QString, how);
    QFETCH(QString, to);
    QFETCH(int, validated);

    showActive();
    control(from)->setFocus();
    // Confirms that the focus really moved before the spy starts, so entering "from" is not
    // counted.
    QCOMPARE(QApplication::focusWidget(), control(from));
    QSignalSpy spy(m_form.get(), &Form1::Validate);
    if (how == QLatin1String("tab"))
        QTest::keyClick(control(from), Qt::Key_Tab);
    else if (how == QLatin1String("backtab"))
        QTest::keyClick(control(from), Qt::Key_Backtab, Qt::ShiftModifier);
    else if (how == QLatin1String("mouse"))
        QTest::mouseClick(control(to), Qt::LeftButton);
    else
        QTest::keyClick(m_form.get(), Qt::Key_S, Qt::AltModifier);
    // QTRY because mouse and shortcut focus changes may arrive through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), control(to));
    if (validated < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        // Only the first emission's field number is compared, after checking that there was
        // exactly one.
        QCOMPARE(spy.first().first().toInt(), validated);
    }
}

void TestForm1Layout::validateNotOnHideOrDeactivation_data()
{
    QTest::addColumn<bool>("hide");
    QTest::newRow("window hidden") << true;
    QTest::newRow("other window activated") << false;
}

void TestForm1Layout::validateNotOnHideOrDeactivation()
{
    QFETCH(bool, hide);

    showActive();
    m_form->PropTB(LoginField)->setFocus();
    QSignalSpy spy(m_form.get(), &Form1::Validate);
    // Declared outside the branches so it outlives the first half and can be activated again
    // below.
    QWidget other;
    if (hide) {
        m_form->hide();
        QTRY_VERIFY(!m_form->isActiveWindow());
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QCOMPARE(spy.count(), 0);
    // The form remembers its focus widget even while it is inactive, so nothing was validated on
    // the way out.
    QCOMPARE(m_form->focusWidget(), m_form->PropTB(LoginField));

    // Coming back, the field has the focus again; leaving it later validates.
    // (The offscreen platform keeps a hidden window as its focus window;
    // activating another one first lets the form become active again.)
    if (hide) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Coming back restores the focus without a Validate, since the field was never left from
    // within the form.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->PropTB(LoginField));
    QCOMPARE(spy.count(), 0);
    QTest::keyClick(m_form->PropTB(LoginField), Qt::Key_Tab);
    QCOMPARE(spy.count(), 1);
    // 2 is the login field's number, as in validate_data.
    QCOMPARE(spy.first().first().toInt(), 2);
}

void TestForm1Layout::passwordMask()
{
    showActive();
    QLineEdit *password = m_form->PropTB(PasswordField);
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("geHeim1"));
    QCOMPARE(password->text(), QStringLiteral("geHeim1"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // One star per character typed, seven in all.
    QCOMPARE(password->displayText(), QStringLiteral("*******"));
    // Captions cannot be edited.
    m_form->PropTB(Form1::PasswordCaption)->setFocus();
    // Typing into a read-only caption changes nothing.
    QTest::keyClicks(m_form->PropTB(Form1::PasswordCaption), QStringLiteral("x"));
    QCOMPARE(m_form->PropTB(Form1::PasswordCaption)->text(), QStringLiteral("Passwort"));
}

void TestForm1Layout::placeholderAloneUntilFirstResult()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The chart is never requested here, so the placeholder is still Layer's only direct child.
    QCOMPARE(m_form->Layer()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly),
             QList<QWidget *>{m_form->Label1()});
    QVERIFY(m_form->Label1()->isVisible());
}

void TestForm1Layout::chartFillsLayer_data()
{
    QTest::addColumn<bool>("madeBefore");

    QTest::newRow("asked before the chart is made") << false;
    QTest::newRow("asked once the chart is made") << true;
}

void TestForm1Layout::chartFillsLayer()
{
    QFETCH(bool, madeBefore);

    // In one row the chart is created first; in the other, sizeChartToLayer() must cope with it
    // not existing yet.
    if (madeBefore)
        QVERIFY(m_form->MyChart());
    m_form->sizeChartToLayer();
    MyChart *chart = m_form->MyChart();
    // The chart fills Layer's inner area exactly, inside the frame.
    QCOMPARE(chart->geometry(), m_form->Layer()->contentsRect());
    QCOMPARE(chart->parentWidget(), m_form->Layer());
    QCOMPARE(chart->objectName(), QStringLiteral("MyChart"));
    // Sizing it must not show it; only a result does.
    QVERIFY(chart->isHidden());
}

void TestForm1Layout::chartStartsHiddenWithSampleRows()
{
    MyChart *chart = m_form->MyChart();
    QVERIFY(chart->isHidden());
    QCOMPARE(chart->seriesNames(), (QStringList{"Traffic", "Limit"}));
    // Before any result the chart holds four sample rows.
    QCOMPARE(chart->rowCount(), 4);
    QCOMPARE(chart->legendEntries(), (QStringList{"Traffic", "Limit"}));
    QCOMPARE(m_form->Label1()->alignment(), Qt::AlignCenter);
}

void TestForm1Layout::showChart_data()
{
    QTest::addColumn<float>("limit");
    // The larger of the limit and February's 1900.5; with no limit the traffic peak alone decides.
    QTest::addColumn<qreal>("highest"); // what the value axis must reach above

    QTest::newRow("limit above the traffic") << 5000.0f << 5000.0;
    QTest::newRow("traffic above the limit") << 1000.0f << 1900.5;
    QTest::newRow("no limit") << 0.0f << 1900.5;
}

void TestForm1Layout::showChart()
{
    QFETCH(float, limit);
    QFETCH(qreal, highest);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->sizeChartToLayer();
    m_form->showChart(threeMonths(limit));

    MyChart *chart = m_form->MyChart();
    QVERIFY(chart->isVisible());
    QCOMPARE(chart->geometry(), m_form->Layer()->contentsRect());
    // The chart fills the same area the placeholder sits in, so it hides the placeholder.
    QVERIFY(chart->geometry().contains(m_form->Label1()->geometry())); // placeholder covered
    QCOMPARE(chart->rowCount(), 3);
    QCOMPARE(chart->rowLabels(), (QStringList{"jan 2024", "feb 2024", "mär 2024"}));
    QCOMPARE(chart->trafficValues(), (QList<qreal>{1200, qreal(1900.5f), 800}));
    // The limit is repeated on every row, all zeros when there is no limit.
    QCOMPARE(chart->limitValues(), (QList<qreal>{limit, limit, limit}));
    QCOMPARE(chart->seriesNames(), (QStringList{"Traffic", "Limit"}));
    QCOMPARE(chart->axisMinimum(), 0.0);
    // Strictly above, so neither the highest bar nor the limit line touches the plot's top edge.
    QVERIFY2(chart->axisMaximum() > highest, qPrintable(QString::number(chart->axisMaximum())));

    // A later result replaces every row.
    StatisticsResult single = threeMonths(limit);
    // Removing January and February leaves only March, to check that old rows do not linger.
    single.months.removeFirst();
    single.months.removeFirst();
    m_form->showChart(single);
    QCOMPARE(chart->rowLabels(), QStringList{"mär 2024"});
    QCOMPARE(chart->trafficValues(), QList<qreal>{800});
}

void TestForm1Layout::chartKeepsEveryMonthApart_data()
{
    // Rows are given oldest first, and row i carries traffic i + 1, so each value identifies its
    // position.
    QTest::addColumn<QStringList>("labels"); // oldest first; the traffic is the index

    QTest::newRow("repeated and empty labels") << QStringList{"januar", "januar", "", ""};
    // Far more rows than can be charted, all with the same label; only the newest
    // kMaxChartedMonths survive.
    QTest::newRow("4000 alike: the newest are charted") << QStringList(4000, QStringLiteral("jan 2024"));
    QStringList distinct;
    // The bound includes kMaxChartedMonths, giving one label more than can be charted.
    for (int i = 0; i <= MyChart::kMaxChartedMonths; ++i)
        distinct.append(QStringLiteral("m%1").arg(i));
    QTest::newRow("one month more than charted: the oldest is left out") << distinct;
    // Dropping the oldest leaves exactly as many as can be charted.
    distinct.removeFirst();
    QTest::newRow("as many as charted") << distinct;
}

// Every charted month has a bar of its own, left to right from the oldest,
// whatever its label.
void TestForm1Layout::chartKeepsEveryMonthApart()
{
    QFETCH(QStringList, labels);
    QList<MyChart::Row> rows;
    for (qsizetype i = 0; i < labels.size(); ++i)
        rows.append({labels[i], qreal(i + 1), 5});
    const qsizetype charted = std::min(labels.size(), MyChart::kMaxChartedMonths);
    // For example, with 4000 labels first is 4000 - kMaxChartedMonths, the index of the oldest
    // month kept.
    const qsizetype first = labels.size() - charted;
    QList<qreal> newest;
    for (qsizetype i = first; i < labels.size(); ++i)
        newest.append(qreal(i + 1));

    MyChart chart;
    // Roughly the size of Layer's inner area, so the bars are as narrow as they are in the form.
    chart.resize(441, 161);
    chart.setRows(rows);
    QCOMPARE(chart.rowCount(), charted);
    QCOMPARE(chart.rowLabels(), labels.mid(first));
    QCOMPARE(chart.trafficValues(), newest);
    for (int i = 1; i < chart.rowCount(); ++i)
        QVERIFY2(chart.barRect(i - 1).right() < chart.barRect(i).left(), qPrintable(QString::number(i)));
}

void TestForm1Layout::chartProjection_data()
{
    QTest::addColumn<qreal>("projection"); // negative: none
    // Only the last row grows, by the projection minus March's 800: 2500 - 800 = 1700 and 900 -
    // 800 = 100.
    QTest::addColumn<QList<qreal>>("extension");
    QTest::addColumn<QStringList>("legend");
    // 2500 when the projection is the tallest; otherwise February's 1900.5 still sets the scale.
    QTest::addColumn<qreal>("highest"); // what the value axis must reach above

    const QStringList withProjection{"Traffic", "Hochrechnung", "Limit"};
    QTest::newRow("projection above every bar")
        << 2500.0 << QList<qreal>{0, 0, 1700} << withProjection << 2500.0;
    QTest::newRow("projection below an older bar")
        << 900.0 << QList<qreal>{0, 0, 100} << withProjection << qreal(1900.5f);
    QTest::newRow("no projection")
        << -1.0 << QList<qreal>{0, 0, 0} << QStringList{"Traffic", "Limit"} << qreal(1900.5f);
}

// The projection only extends the current (last) month's bar.
void TestForm1Layout::chartProjection()
{
    QFETCH(qreal, projection);
    QFETCH(QList<qreal>, extension);
    QFETCH(QStringList, legend);
    QFETCH(qreal, highest);

    // A negative column value means no projection at all, passed as std::nullopt.
    m_form->showChart(threeMonths(1000), projection < 0 ? std::nullopt
                                                        : std::optional<double>(projection));
    MyChart *chart = m_form->MyChart();
    QCOMPARE(chart->trafficValues(), (QList<qreal>{1200, qreal(1900.5f), 800}));
    QCOMPARE(chart->projectionValues(), extension);
    QCOMPARE(chart->legendEntries(), legend);
    QVERIFY2(chart->axisMaximum() > highest, qPrintable(QString::number(chart->axisMaximum())));
    // The projection appears in the legend but does not add a series name.
    QCOMPARE(chart->seriesNames(), (QStringList{"Traffic", "Limit"}));

    // A later result without a projection takes it away.
    m_form->showChart(threeMonths(1000));
    // The extension drops back to zero on every row, and the legend loses its projection entry.
    QCOMPARE(chart->projectionValues(), (QList<qreal>{0, 0, 0}));
    QCOMPARE(chart->legendEntries(), (QStringList{"Traffic", "Limit"}));
}

void TestForm1Layout::monthLabelsStayWhole_data()
{
    QTest::addColumn<int>("months");
    // False where too many months are charted for each bar to have its own label.
    QTest::addColumn<bool>("everyMonth"); // each bar has its label
    QTest::addColumn<qreal>("scale");

    QTest::newRow("a year") << 12 << true << 1.0;
    QTest::newRow("two years") << 24 << false << 1.0;
    QTest::newRow("as many as charted") << int(MyChart::kMaxChartedMonths) << false << 1.0;
    QTest::newRow("a year at twice the size") << 12 << true << 2.0;
}

// Months as the page names them, up to December 2025: the labels under the
// bars are short, the newest always has one, none overlaps another or
// leaves the chart, and those left out are spread evenly.
void TestForm1Layout::monthLabelsStayWhole()
{
    QFETCH(int, months);
    QFETCH(bool, everyMonth);
    QFETCH(qreal, scale);
    const QStringList names{"jan", "feb", "mär", "apr", "mai", "jun",
                            "jul", "aug", "sep", "okt", "nov", "dez"};
    StatisticsResult result;
    result.ok = true;
    result.limit = 1000;
    // Counts i months back from December 2025, oldest first: i = 0 gives "dez 2025", i = 12 gives
    // "dez 2024", i = 13 gives "nov 2024". The traffic i % 7 * 100 cycles from 0 to 600.
    for (int i = months - 1; i >= 0; --i)
        result.months.append({QStringLiteral("%1 %2").arg(names[11 - i % 12]).arg(2025 - i / 12),
                              {}, {}, float(i % 7 * 100)});
    m_form->sizeChartToLayer();
    m_form->showChart(result);
    MyChart *chart = m_form->MyChart();
    // A screen at twice the size: the window's fonts and sizes grow with it.
    chart->resize((QSizeF(chart->size()) * scale).toSize());

    const QStringList labels = chart->monthLabels();
    const QList<int> labelled = chart->labelledMonths();
    const QList<QRectF> rects = chart->monthLabelRects();
    // The newest label is shortened to a capitalized month and a two-digit year.
    QCOMPARE(labels.last(), QStringLiteral("Dez 25"));
    // The newest month, index months - 1, always has a label.
    QCOMPARE(labelled.last(), months - 1);
    QCOMPARE(rects.size(), labels.size());
    if (everyMonth)
        QCOMPARE(labelled.size(), months);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // Every label lies wholly inside the chart.
        QVERIFY2(QRectF(chart->rect()).contains(rects[i]), qPrintable(labels[i]));
        if (i > 0) {
            // A strict gap between neighbouring labels, so none overlaps another.
            QVERIFY2(rects[i - 1].right() < rects[i].left(), qPrintable(labels[i]));
            // An equal step between labelled months: for example, if every other month is
            // labelled, every step is 2.
            QCOMPARE(labelled[i] - labelled[i - 1], labelled[1] - labelled[0]);
        }
    }
}

// The full label and the value, on the bar itself and on its projection;
// nothing beside the bars.
void TestForm1Layout::barTip()
{
    MyChart *chart = m_form->MyChart();
    m_form->sizeChartToLayer();
    m_form->showChart(threeMonths(1000), 2500.0);
    // barTip() gives the full label and value; only the current month adds the projection line.
    QCOMPARE(chart->barTip(0), QStringLiteral("jan 2024: 1200 MB"));
    QCOMPARE(chart->barTip(1), QStringLiteral("feb 2024: 1900.5 MB"));
    QCOMPARE(chart->barTip(2),
             QStringLiteral("mär 2024: 800 MB\nHochrechnung: 2500 MB zum Monatsende"));

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Sends a tooltip request directly to the chart at a point and returns the text then shown,
    // with non-breaking spaces turned into plain ones, or an empty string when no tip is visible.
    const auto tipAt = [chart](const QPointF &point) {
        const QPoint position = point.toPoint();
        QHelpEvent event(QEvent::ToolTip, position, chart->mapToGlobal(position));
        QApplication::sendEvent(chart, &event);
        return QToolTip::isVisible() ? QToolTip::text().replace(QChar::Nbsp, u' ') : QString();
    };
    const QRectF feb = chart->barRect(1);
    // QTRY because the tooltip may appear or change only after the event loop has run.
    QTRY_VERIFY(tipAt(feb.center()).contains(QStringLiteral("feb 2024: 1900.5 MB")));
    // The top of the current month's bar is its projection.
    const QRectF current = chart->barRect(2);
    // Two pixels below the bar's top lies in the projection, which rises above March's own 800 MB.
    QTRY_VERIFY(tipAt(QPointF(current.center().x(), current.top() + 2))
                    .contains(QStringLiteral("Hochrechnung: 2500 MB")));
    // Between two bars and above one: no tip.
    QTRY_VERIFY(tipAt(QPointF((feb.right() + current.left()) / 2, feb.center().y())).isEmpty());
    // Three pixels above February's top, in empty plot space.
    QTRY_VERIFY(tipAt(QPointF(feb.center().x(), feb.top() - 3)).isEmpty());
}

void TestForm1Layout::chartPicture_data()
{
    // Device pixels per logical pixel of the rendered image.
    QTest::addColumn<qreal>("ratio"); // device pixels per pixel

    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("twice the size") << 2.0;
}

// What the chart draws where: the bars in the traffic's blue, the projection
// in a light shade of it on top of the current month, the limit line in red
// across the plot, white above all of them.
void TestForm1Layout::chartPicture()
{
    QFETCH(qreal, ratio);
    MyChart chart;
    chart.resize(441, 161);
    StatisticsResult result = threeMonths(1000);
    QList<MyChart::Row> rows;
    for (const MonthRow &month : result.months)
        rows.append({month.label, month.value, result.limit});
    // 2500 is the projection for the last month.
    chart.setRows(rows, 2500);

    // The image is sized in device pixels; the pixel ratio makes render() draw in logical
    // coordinates scaled up to that size.
    QImage picture((QSizeF(chart.size()) * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    chart.render(&picture);
    // The device pixel the point lies in.
    const auto colourAt = [&](const QPointF &point) {
        // Flooring picks the device pixel that covers the logical point at either ratio.
        return picture.pixelColor(int(std::floor(point.x() * ratio)),
                                  int(std::floor(point.y() * ratio)));
    };
    const auto blueish = [](const QColor &colour) {
        // Blue must exceed red by more than 20 and green by more than 10, which tolerates
        // antialiasing and shading.
        return colour.blue() > colour.red() + 20 && colour.blue() > colour.green() + 10;
    };

    const QRectF jan = chart.barRect(0);
    const QRectF feb = chart.barRect(1);
    const QRectF current = chart.barRect(2);
    // A quarter of the height below the centre, i.e. 25% up from the bottom, well away from the
    // limit line at about 52.6%.
    const QColor bar = colourAt(feb.center() + QPointF(0, feb.height() / 4));
    QVERIFY2(blueish(bar) && bar.lightness() < 130, qPrintable(bar.name()));
    const QColor projection = colourAt(QPointF(current.center().x(), current.top() + 4));
    // The same blue but light, lightness above 170, against under 130 for a bar.
    QVERIFY2(blueish(projection) && projection.lightness() > 170, qPrintable(projection.name()));
    const QColor currentBar = colourAt(QPointF(current.center().x(), current.bottom() - 4));
    // The lower part of March's bar is the ordinary bar colour, just like February's.
    QCOMPARE(currentBar, bar);
    // The limit lies at 1000 of the scale, between the bottom and February's top.
    const qreal limitY = feb.bottom() - feb.height() * 1000 / 1900.5;
    // Between January and February no bar covers the line, so the sampled pixel is the line
    // itself.
    const QColor limit = colourAt(QPointF((jan.right() + feb.left()) / 2, limitY));
    QVERIFY2(limit.red() > 180 && limit.green() < 100, qPrintable(limit.name()));
    // Halfway between February's top and the projection's top at 2500 is above every bar and below
    // the top of the plot, so it must be the white background.
    QCOMPARE(colourAt(QPointF(feb.center().x(), (feb.top() + current.top()) / 2)), QColor(Qt::white));
}

void TestForm1Layout::checkParts()
{
    // Called through a Form1 reference, the same interface through which the rest of the program
    // reaches these parts.
    Form1 &host = *m_form;
    for (int i = 0; i < 4; ++i)
        m_form->PropTB(i)->setText(QStringLiteral("field %1").arg(i));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(host.fieldText(i), QStringLiteral("field %1").arg(i));

    // The leading space is kept as it is.
    host.setStatusText(QStringLiteral(" Daten vollständig"));
    QCOMPARE(m_form->statusText(), QStringLiteral(" Daten vollständig"));
    host.setStatusText(QStringLiteral(" "));
    // A single space stays a space and is not trimmed to an empty message.
    QCOMPARE(m_form->StatusDisplay()->currentMessage(), QStringLiteral(" "));

    // Lines end in CR LF; the listing replaces the text edit's contents.
    host.setListing(QStringLiteral("jan 1 2\r\nfeb 3 4\r\n"));
    // Exactly once, so setting the listing does not append it twice.
    QCOMPARE(m_form->Text1()->toPlainText().count(QLatin1String("jan 1 2")), 1);
    QVERIFY(m_form->Text1()->toPlainText().contains(QLatin1String("feb 3 4")));
    // The initial "Text1" text is gone after a listing is set.
    QVERIFY(!m_form->Text1()->toPlainText().contains(QLatin1String("Text1")));
}

// Bringing the minimized window back is the user opening it; minimizing,
// hiding or showing it again is not.
void TestForm1Layout::restoredFromMinimized()
{
    QSignalSpy restored(m_form.get(), &Form1::Restored);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Minimizing, hiding and showing again must not count as a restore.
    m_form->showMinimized();
    m_form->hide();
    m_form->show();
    QCOMPARE(restored.count(), 0);
    m_form->showMinimized();
    // Only going from minimized back to normal emits Restored.
    m_form->showNormal();
    QCOMPARE(restored.count(), 1);
}

void TestForm1Layout::banner()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    ClickableImage *image = m_form->Image1();
    // Decoded at the size shown inside the 1 px border, the whole picture
    // stretched to fill it rather than cut.
    QCOMPARE(image->contentsRect().size(), QSize(135, 55));
    // The pixmap already has the shown size, so nothing is scaled again at paint time.
    QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), QSize(135, 55));
    QVERIFY(image->hasScaledContents());
    // The reference is scaled to the full size without keeping its aspect ratio, matching a
    // picture that is stretched rather than cut.
    QVERIFY(looksAlike(image->pixmap().toImage(),
                       QImage(QStringLiteral(":/banner.jpg")).scaled(QSize(135, 55))));
    // A custom 32 x 32 bitmap cursor rather than a standard shape.
    QCOMPARE(image->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(image->cursor().pixmap().size(), QSize(32, 32));
    QCOMPARE(image->toolTip(),
             QStringLiteral("Klicken Sie hier, um noch mehr interessante "
                            "Zizozod-Programme kennenzulernen ..."));

    QSignalSpy spy(m_form.get(), &Form1::Image1Click);
    QTest::mouseClick(image, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // A right click does not count as a click on the banner.
    QTest::mouseClick(image, Qt::RightButton);
    QCOMPARE(spy.count(), 1);
}

void TestForm1Layout::ticker()
{
    // Fires every 500 ms and runs from construction onward.
    QCOMPARE(m_form->Ticker()->interval(), 500);
    QVERIFY(m_form->Ticker()->isActive());
    QSignalSpy spy(m_form.get(), &Form1::Tick);
    // Waits up to 5 seconds for one Tick, many intervals' worth.
    QVERIFY(spy.wait(5000));
    m_form->Unload();
    // Unloading stops the ticker.
    QVERIFY(!m_form->Ticker()->isActive());
}

// A ticker that rests starts again when something is due; one stopped from
// outside or by the unload stays stopped.
void TestForm1Layout::tickerRests()
{
    QTimer *ticker = m_form->Ticker();
    // With nothing due the ticker rests, and becoming due starts it again.
    m_form->setTickerDue(false);
    QVERIFY(!ticker->isActive());
    m_form->setTickerDue(true);
    QVERIFY(ticker->isActive());
    QSignalSpy ticks(m_form.get(), &Form1::Tick);
    QVERIFY(ticks.wait(5000));

    // Stopped from outside: becoming due again must not restart it.
    ticker->stop();
    m_form->setTickerDue(false);
    m_form->setTickerDue(true);
    QVERIFY(!ticker->isActive());

    ticker->start();
    m_form->setTickerDue(false);
    // After the unload, becoming due must not restart it either.
    m_form->Unload();
    m_form->setTickerDue(true);
    QVERIFY(!ticker->isActive());
}

// How a close request reaches the window.
enum class CloseBy {
    X11,     // the window system's close box: a spontaneous close event
    Wayland, // the compositor's: Qt's Wayland plugin passes it on as close()
    Program, // Unload() by the program
};
// Registers the enum with the meta-type system so that it can serve as a test data column.
Q_DECLARE_METATYPE(CloseBy)

void TestForm1Layout::closeRequest_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::addColumn<bool>("withHook");
    // A true answer cancels the close.
    QTest::addColumn<bool>("cancel");    // the hook's answer
    QTest::addColumn<bool>("unloaded");
    QTest::addColumn<bool>("visible");

    // Without a hook the user's close only hides the window; the program keeps running and is not
    // unloaded.
    QTest::newRow("user close, no hook: hides") << CloseBy::X11 << false << false << false << false;
    QTest::newRow("user close, hook cancels") << CloseBy::X11 << true << true << false << true;
    QTest::newRow("user close, hook lets it go") << CloseBy::X11 << true << false << true << false;
    // The Wayland rows expect the same outcome as the matching X11 rows.
    QTest::newRow("Wayland close, no hook: hides") << CloseBy::Wayland << false << false << false << false;
    QTest::newRow("Wayland close, hook cancels") << CloseBy::Wayland << true << true << false << true;
    // A close from the program unloads unless a hook cancels it.
    QTest::newRow("program, no hook") << CloseBy::Program << false << false << true << false;
    QTest::newRow("program, hook cancels") << CloseBy::Program << true << true << false << true;
    QTest::newRow("program, hook lets it go") << CloseBy::Program << true << false << true << false;
}

void TestForm1Layout::closeRequest()
{
    QFETCH(CloseBy, closeBy);
    QFETCH(bool, withHook);
    QFETCH(bool, cancel);
    QFETCH(bool, unloaded);
    QFETCH(bool, visible);

    QList<int> reasons;
    if (withHook)
        m_form->setQueryUnload([&](int reason) {
            reasons.append(reason);
            return cancel;
        });
    showActive();
    QSignalSpy unloading(m_form.get(), &Form1::Unloading);
    switch (closeBy) {
    case CloseBy::X11: {
        QCloseEvent event;
        // Marks the event as coming from the window system, as a real close box click would.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(m_form.get(), &event); // sendEvent() would clear the flag
        if (event.isAccepted())
            m_form->hide(); // what Qt does with an accepted close of a window
        break;
    }
    case CloseBy::Wayland:
        m_form->close();
        break;
    case CloseBy::Program:
        // Unload() returns whether it actually unloaded, which must match the row.
        QCOMPARE(m_form->Unload(), unloaded);
        break;
    }
    QCOMPARE(m_form->isUnloaded(), unloaded);
    // Unloading is emitted exactly once when the window unloads and never when it is only hidden
    // or cancelled.
    QCOMPARE(unloading.count(), unloaded ? 1 : 0);
    QCOMPARE(m_form->isVisible(), visible);
    if (withHook)
        QCOMPARE(reasons, QList<int>{closeBy == CloseBy::Program ? Form1::ClosedByProgram
                                                                 : Form1::UserClose});
}

// Creates the QApplication these widget tests need and runs every slot.
QTEST_MAIN(TestForm1Layout)
#include "tst_form1layout.moc"
