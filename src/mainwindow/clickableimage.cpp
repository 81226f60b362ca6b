/*
 * Remembers whether the left button went down on the label and emits clicked only for a left
 * release inside its rectangle.
 */
#include "mainwindow/clickableimage.h"

#include <QMouseEvent>

ClickableImage::ClickableImage(QWidget *parent)
    : QLabel(parent)
{
    setScaledContents(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
}

void ClickableImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// Like a button: releasing outside the picture takes the click back.
void ClickableImage::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    // Any release clears the press, and it is cleared before the signal, so a handler sees a fresh
    // state.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
