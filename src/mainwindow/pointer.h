#pragma once

#include <QCursor>
#include <QString>

// The custom pointer over the banners of the main window and of the About
// dialog: resources/pointer.png, a pointing hand drawn by
// tools/draw-resources.sh from resources/pointer.svg. Its hot spot is the
// fingertip, at the pixel that pointer.svg names.
inline constexpr int kPointerHotX = 11;
inline constexpr int kPointerHotY = 1;

// The pointer with its hot spot; the arrow when the picture cannot be loaded.
QCursor BannerPointer();

// The tip of both banners.
inline const QString kBannerToolTip =
    QStringLiteral("Klicken Sie hier, um noch mehr interessante Zizozod-Programme kennenzulernen ...");
