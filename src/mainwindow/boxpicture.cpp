/*
 * Decodes at the contents size times the pixel ratio, so a 100×40 box at ratio 2 gets 200×80
 * pixels, then tags that ratio so the picture paints at 100×40.
 */
#include "mainwindow/boxpicture.h"

#include <QImageReader>
#include <QWidget>

QPixmap PictureForBox(const QString &fileName, const QWidget &box)
{
    const qreal ratio = box.devicePixelRatioF();
    QImageReader reader(fileName);
    reader.setScaledSize(box.contentsRect().size() * ratio);
    QPixmap picture = QPixmap::fromImage(reader.read());
    picture.setDevicePixelRatio(ratio);
    return picture;
}
