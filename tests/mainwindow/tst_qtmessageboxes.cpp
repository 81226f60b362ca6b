#include "mainwindow/qtmessageboxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Answers the next modal dialog from inside its event loop.
template<typename Dialog, typename Answer>
void whenShown(Answer answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
}

class TestQtMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void show_data();
    void show();
    void inputBox_data();
    void inputBox();
};

void TestQtMessageBoxes::show_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("expectedIcon");
    QTest::addColumn<int>("expectedButtons");
    QTest::addColumn<int>("expectedDefault");
    QTest::addColumn<int>("press"); // QMessageBox::StandardButton, 0: Escape
    QTest::addColumn<int>("answer");

    using MB = MessageBoxes;
    QTest::newRow("error OK") << int(MB::Icon::Error) << int(MB::Buttons::Ok) << int(MB::Answer::Ok)
                              << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                              << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                              << int(MB::Answer::Ok);
    QTest::newRow("information OK") << int(MB::Icon::Information) << int(MB::Buttons::Ok)
                                    << int(MB::Answer::Ok) << int(QMessageBox::Information)
                                    << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                    << int(QMessageBox::Ok) << int(MB::Answer::Ok);
    QTest::newRow("question, No default, Yes") << int(MB::Icon::Question)
                                               << int(MB::Buttons::YesNo) << int(MB::Answer::No)
                                               << int(QMessageBox::Question)
                                               << int(QMessageBox::Yes | QMessageBox::No)
                                               << int(QMessageBox::No) << int(QMessageBox::Yes)
                                               << int(MB::Answer::Yes);
    QTest::newRow("warning, Yes default, No") << int(MB::Icon::Warning) << int(MB::Buttons::YesNo)
                                              << int(MB::Answer::Yes) << int(QMessageBox::Warning)
                                              << int(QMessageBox::Yes | QMessageBox::No)
                                              << int(QMessageBox::Yes) << int(QMessageBox::No)
                                              << int(MB::Answer::No);
    QTest::newRow("Escape answers No") << int(MB::Icon::Question) << int(MB::Buttons::YesNo)
                                       << int(MB::Answer::Yes) << int(QMessageBox::Question)
                                       << int(QMessageBox::Yes | QMessageBox::No)
                                       << int(QMessageBox::Yes) << 0 << int(MB::Answer::No);
}

void TestQtMessageBoxes::show()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultAnswer);
    QFETCH(int, expectedIcon);
    QFETCH(int, expectedButtons);
    QFETCH(int, expectedDefault);
    QFETCH(int, press);
    QFETCH(int, answer);

    QWidget parent;
    QtMessageBoxes boxes(&parent);
    whenShown<QMessageBox>([=, &parent](QMessageBox *box) {
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->text(), QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Zevurezaz"));
        QCOMPARE(int(box->icon()), expectedIcon);
        QCOMPARE(int(box->standardButtons()), expectedButtons);
        QCOMPARE(int(box->standardButton(box->defaultButton())), expectedDefault);
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const auto result = boxes.show(QStringLiteral("Zeile 1\nZeile 2"), MessageBoxes::Icon(icon),
                                   MessageBoxes::Buttons(buttons),
                                   MessageBoxes::Answer(defaultAnswer));
    QCOMPARE(int(result), answer);
}

void TestQtMessageBoxes::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed"); // empty: keep the default text
    QTest::addColumn<QString>("result");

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

QTEST_MAIN(TestQtMessageBoxes)
#include "tst_qtmessageboxes.moc"
