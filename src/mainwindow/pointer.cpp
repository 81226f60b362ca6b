/*
 * Loads the banner pointer from the resources, or gives the arrow when it cannot.
 */
#include "mainwindow/pointer.h"

#include <QPixmap>

QCursor BannerPointer()
{
    const QPixmap pointer(QStringLiteral(":/pointer.png"));
    if (pointer.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(pointer, kPointerHotX, kPointerHotY);
}
