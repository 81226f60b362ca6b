/*
 * Tests the Qt message and input boxes, and checks that Qt's standard texts appear in German. Each
 * test calls whenShown before the blocking call. The zero-delay timer then fires inside the
 * dialog's modal event loop, inspects the dialog's title, text, icon, buttons and size, and closes
 * it with a click, key, accept or reject. The blocking call then returns and its result is
 * compared. initTestCase installs the German translations before any dialog is built.
 * verifyOnScreen is shared by the message-box and proxy-prompt checks.
 */
#include "common/qtgermantexts.h"
#include "mainwindow/qtmessageboxes.h"
#include "settings/appsettings.h"
#include "settings/proxysettings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The button texts without their shortcut marks.
QStringList buttonTexts(const QList<QAbstractButton *> &buttons)
{
    QStringList texts;
    for (const QAbstractButton *button : buttons)
        texts.append(QString(button->text()).remove(u'&'));
    return texts;
}

// A box that fits the screen it is on shows all of its text and buttons.
void verifyOnScreen(const QWidget *dialog)
{
    const QRect screen = dialog->screen()->availableGeometry();
    // Both bounds must hold, so a dialog passes on a large screen only if it would also fit a
    // 1024-pixel-wide one; a failure prints the actual width.
    QVERIFY2(dialog->width() <= 1024 && dialog->width() <= screen.width(),
             qPrintable(QString::number(dialog->width())));
    QVERIFY(dialog->height() <= screen.height());
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        // A word-wrapping label at least as tall as heightForWidth at its current width shows all
        // its wrapped lines; hidden and empty labels are skipped.
        if (label->isVisible() && !label->text().isEmpty() && label->wordWrap())
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        // mapTo gives the button's top-left corner in dialog coordinates, so contains requires the
        // whole button inside the dialog; a failure names the button.
        const QRect area(button->mapTo(dialog, QPoint(0, 0)), button->size());
        QVERIFY2(dialog->rect().contains(area), qPrintable(button->text()));
    }
}

} // namespace

// Answers the next modal dialog from inside its event loop.
template<typename Dialog, typename Answer>
void whenShown(Answer answer)
{
    // A zero timeout fires only once an event loop runs, which is the modal loop of the blocking
    // call that follows, so whenShown must come before that call. answer is captured by value
    // because the timer outlives this function. If no modal dialog is active, QVERIFY returns from
    // the lambda before answer runs.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
}

class TestQtMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void show_data();
    void show();
    void inputBox_data();
    void inputBox();
    void proxyInputBoxFitsScreen();
    void textFieldMenuIsGerman();
};

// As the program does at start, whatever the system's language (the tests
// run under the C locale).
void TestQtMessageBoxes::initTestCase()
{
    // Fails with an install hint when the German Qt translation cannot be loaded.
    QVERIFY2(InstallQtGermanTexts(), "qtbase_de missing: install qt6-translations-l10n");
}

void TestQtMessageBoxes::show_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("expectedIcon");
    QTest::addColumn<int>("expectedButtons");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<int>("expectedDefault");
    QTest::addColumn<int>("press"); // QMessageBox::StandardButton, 0: Escape
    QTest::addColumn<int>("answer");

    using MB = MessageBoxes;
    const QString lines = QStringLiteral("Zeile 1\nZeile 2");
    const QStringList ok{QStringLiteral("OK")};
    const QStringList yesNo{QStringLiteral("Ja"), QStringLiteral("Nein")};
    // Combined as an int so it compares directly with int(box->standardButtons()).
    const int yesNoButtons = QMessageBox::Yes | QMessageBox::No;
    // Each row holds the program's text, icon, buttons and default, then the icon, buttons, labels
    // and default Qt should show, the button to press, and the answer show must return.
    QTest::newRow("error OK") << lines << int(MB::Icon::Error) << int(MB::Buttons::Ok)
                              << int(MB::Answer::Ok) << int(QMessageBox::Critical)
                              << int(QMessageBox::Ok) << ok << int(QMessageBox::Ok)
                              << int(QMessageBox::Ok) << int(MB::Answer::Ok);
    QTest::newRow("information OK") << lines << int(MB::Icon::Information) << int(MB::Buttons::Ok)
                                    << int(MB::Answer::Ok) << int(QMessageBox::Information)
                                    << int(QMessageBox::Ok) << ok << int(QMessageBox::Ok)
                                    << int(QMessageBox::Ok) << int(MB::Answer::Ok);
    QTest::newRow("question, No default, Yes")
        << lines << int(MB::Icon::Question) << int(MB::Buttons::YesNo) << int(MB::Answer::No)
        << int(QMessageBox::Question) << yesNoButtons << yesNo << int(QMessageBox::No)
        << int(QMessageBox::Yes) << int(MB::Answer::Yes);
    QTest::newRow("warning, Yes default, No")
        << lines << int(MB::Icon::Warning) << int(MB::Buttons::YesNo) << int(MB::Answer::Yes)
        << int(QMessageBox::Warning) << yesNoButtons << yesNo << int(QMessageBox::Yes)
        << int(QMessageBox::No) << int(MB::Answer::No);
    // With Yes as the default, Escape still yields No, so Escape does not depend on the default
    // answer.
    QTest::newRow("Escape answers No")
        << lines << int(MB::Icon::Question) << int(MB::Buttons::YesNo) << int(MB::Answer::Yes)
        << int(QMessageBox::Question) << yesNoButtons << yesNo << int(QMessageBox::Yes) << 0
        << int(MB::Answer::No);
    // 62 characters repeated 20 times gives a 1240-character line with no break; verifyOnScreen
    // then shows that wrapping keeps the box on screen.
    QTest::newRow("long text is wrapped on the screen")
        << QStringLiteral("Eine Meldung ohne Zeilenumbruch, länger als jeder Bildschirm. ")
               .repeated(20)
        << int(MB::Icon::Warning) << int(MB::Buttons::YesNo) << int(MB::Answer::Yes)
        << int(QMessageBox::Warning) << yesNoButtons << yesNo << int(QMessageBox::Yes)
        << int(QMessageBox::Yes) << int(MB::Answer::Yes);
}

void TestQtMessageBoxes::show()
{
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultAnswer);
    QFETCH(int, expectedIcon);
    QFETCH(int, expectedButtons);
    QFETCH(QStringList, buttonTexts);
    QFETCH(int, expectedDefault);
    QFETCH(int, press);
    QFETCH(int, answer);

    // A real parent lets the box's parentWidget be checked against it.
    QWidget parent;
    QtMessageBoxes boxes(&parent);
    // parent is captured by reference because a QWidget cannot be copied; it outlives the box,
    // since show blocks until the box closes.
    whenShown<QMessageBox>([=, &parent](QMessageBox *box) {
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->windowTitle(), QStringLiteral("Zevurezaz"));
        QCOMPARE(int(box->icon()), expectedIcon);
        QCOMPARE(int(box->standardButtons()), expectedButtons);
        QCOMPARE(::buttonTexts(box->buttons()), buttonTexts);
        // defaultButton returns the button object, and standardButton maps it back to its enum
        // value for comparison.
        QCOMPARE(int(box->standardButton(box->defaultButton())), expectedDefault);
        verifyOnScreen(box);
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    // Blocks in the box's event loop until the timer's lambda presses a button or Escape.
    const auto result = boxes.show(text, MessageBoxes::Icon(icon), MessageBoxes::Buttons(buttons),
                                   MessageBoxes::Answer(defaultAnswer));
    QCOMPARE(int(result), answer);
}

void TestQtMessageBoxes::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed"); // empty: keep the default text
    QTest::addColumn<QString>("result");

    // An empty typed value leaves the default text in place; Cancel yields an empty string even
    // after typing.
    QTest::newRow("OK keeps the default") << true << "" << "proxy:8080";
    QTest::newRow("OK with new text") << true << "other:3128" << "other:3128";
    QTest::newRow("Cancel gives empty") << false << "other:3128" << "";
}

void TestQtMessageBoxes::inputBox()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QString, result);

    QtMessageBoxes boxes;
    whenShown<QInputDialog>([=](QInputDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Zevur-Ezaz"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Proxy:"));
        QCOMPARE(dialog->textValue(), QStringLiteral("proxy:8080"));
        // The button box is found as a child so its labels can be read.
        auto *buttonBox = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttonBox);
        // "Abbrechen" shows the Cancel button uses the installed German translation.
        QCOMPARE(::buttonTexts(buttonBox->buttons()),
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        if (!typed.isEmpty())
            dialog->setTextValue(typed);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QCOMPARE(boxes.inputBox(QStringLiteral("Proxy:"), QStringLiteral("Zevur-Ezaz"),
                            QStringLiteral("proxy:8080")),
             result);
}

// The proxy prompt is one long sentence: unwrapped, the box was wider than a
// 1024 pixel screen, its prompt cut and its buttons beyond the edge.
void TestQtMessageBoxes::proxyInputBoxFitsScreen()
{
    // The temporary directory gives AppSettings a settings file that is deleted when the test
    // ends.
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    ProxyEntry proxy{QStringLiteral("MeinProxy"), 8080};
    QWidget parent;
    QtMessageBoxes boxes(&parent);
    // shown proves the prompt appeared; otherwise EditProxySettings returning without a dialog
    // would pass silently.
    bool shown = false;
    whenShown<QInputDialog>([&shown](QInputDialog *dialog) {
        QVERIFY(dialog->labelText().startsWith(QStringLiteral("Hier können Sie")));
        verifyOnScreen(dialog);
        shown = true;
        // Rejecting cancels the edit, so EditProxySettings returns without needing input.
        dialog->reject();
    });
    EditProxySettings(proxy, boxes, settings);
    QVERIFY(shown);
}

// The context menu of a text field (the main window's fields, the input box).
void TestQtMessageBoxes::textFieldMenuIsGerman()
{
    QLineEdit field(QStringLiteral("Text"));
    // createStandardContextMenu returns a menu the caller owns; unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().remove(u'&').section(u'\t', 0, 0));
    }
    // On failure the message lists every action text, joined by "|".
    QVERIFY2(texts.contains(QStringLiteral("Rückgängig")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("Alles auswählen")), qPrintable(texts.join(u'|')));
}

// QTEST_MAIN creates the QApplication that the widgets need. The moc include supplies the
// meta-object code for this class, which is declared in the .cpp file.
QTEST_MAIN(TestQtMessageBoxes)
#include "tst_qtmessageboxes.moc"
