#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// Decodes a picture straight at the size of the box's inside (within its
// frame), stretched to fill it, so that neither the full-size picture nor a
// scaled copy of it is kept for painting.
QPixmap PictureForBox(const QString &fileName, const QWidget &box);
