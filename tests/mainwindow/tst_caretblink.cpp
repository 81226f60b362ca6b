/*
 * Tests CaretBlinkTimeout, which lets a focused field's caret blink for a given time after input
 * and then sets the application's cursor flash time to 0, so the caret stays lit and nothing
 * repaints; input restores the flash time. PaintCounter, installed as an event filter on the
 * field, counts its paint events. init and cleanup give each test a fresh, focused and active
 * field with a flash time of 200 ms.
 */
#include "mainwindow/caretblink.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

// A short flash time in milliseconds, so blinking paints come quickly.
constexpr int kFlashTime = 200;

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Counts paint events and returns false, so the field still paints itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// init and cleanup run around each test, so no state passes from one test to the next.
class TestCaretBlink : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blinksAfterInputOnly();
    void flashTimeComesBack();

private:
    std::unique_ptr<QLineEdit> m_field;
    PaintCounter m_counter;
};

void TestCaretBlink::init()
{
    QApplication::setCursorFlashTime(kFlashTime);
    m_field = std::make_unique<QLineEdit>();
    m_field->installEventFilter(&m_counter);
    m_field->show();
    // The caret only blinks in an active window with keyboard focus.
    m_field->activateWindow();
    m_field->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_field.get()));
}

void TestCaretBlink::cleanup()
{
    m_field.reset();
}

// The caret blinks for a while, then stays lit and nothing repaints the
// field; a key press lets it blink again.
void TestCaretBlink::blinksAfterInputOnly()
{
    // Blinking is allowed for 600 ms after the last input.
    CaretBlinkTimeout timeout(600ms);
    m_counter.paints = 0;
    // At least two paints prove the caret is blinking before the timeout.
    QTRY_VERIFY(m_counter.paints >= 2);
    QTRY_VERIFY(timeout.resting());
    // Resting means the flash time was set to 0, which stops the blinking.
    QCOMPARE(QApplication::cursorFlashTime(), 0);
    // One flash period for the paint that shows the caret lit.
    QTest::qWait(kFlashTime); // the paint of the lit caret
    m_counter.paints = 0;
    // Four flash periods without a single paint.
    QTest::qWait(4 * kFlashTime);
    QCOMPARE(m_counter.paints, 0);

    // A key press counts as input: the flash time is back at once and the timeout starts over.
    QTest::keyClick(m_field.get(), Qt::Key_A);
    QVERIFY(!timeout.resting());
    QCOMPARE(QApplication::cursorFlashTime(), kFlashTime);
    m_counter.paints = 0;
    QTRY_VERIFY(m_counter.paints >= 2);
    QTRY_VERIFY(timeout.resting());
}

void TestCaretBlink::flashTimeComesBack()
{
    {
        // 10 ms, so the timeout rests almost immediately.
        CaretBlinkTimeout timeout(10ms);
        QTRY_VERIFY(timeout.resting());
        // A mouse click counts as input too.
        QTest::mouseClick(m_field.get(), Qt::LeftButton);
        QCOMPARE(QApplication::cursorFlashTime(), kFlashTime);
        QTRY_VERIFY(timeout.resting());
    }
    // The destructor restores the flash time, although the timeout was resting just before.
    QCOMPARE(QApplication::cursorFlashTime(), kFlashTime);
}

QTEST_MAIN(TestCaretBlink)
#include "tst_caretblink.moc"
