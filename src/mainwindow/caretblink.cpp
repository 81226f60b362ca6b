/*
 * A one-shot timer sets the flash time to 0 when it fires. Each key press, mouse press or
 * input-method event seen by the application-wide filter restores the flash time saved at
 * construction and restarts the timer.
 */
#include "mainwindow/caretblink.h"

#include <QApplication>
#include <QEvent>

CaretBlinkTimeout::CaretBlinkTimeout(std::chrono::milliseconds blinkTime, QObject *parent)
    : QObject(parent)
    , m_flashTime(QApplication::cursorFlashTime())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(blinkTime);
    connect(&m_timer, &QTimer::timeout, this, &CaretBlinkTimeout::restCaret);
    // Filtering on the application sees the events sent to every object, not just one window.
    qApp->installEventFilter(this);
    m_timer.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout()
{
    // Only a rested caret is restored; otherwise the desktop's value was never touched.
    if (m_resting)
        QApplication::setCursorFlashTime(m_flashTime);
}

bool CaretBlinkTimeout::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        wakeCaret();
        break;
    default:
        break;
    }
    // Returning false lets every event go on to its target.
    return false;
}

void CaretBlinkTimeout::restCaret()
{
    m_resting = true;
    QApplication::setCursorFlashTime(0);
}

void CaretBlinkTimeout::wakeCaret()
{
    if (m_resting) {
        m_resting = false;
        QApplication::setCursorFlashTime(m_flashTime);
    }
    m_timer.start();
}
