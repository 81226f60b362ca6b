// zevur-e2e-curve IMAGE LIMIT_MB
// Reads the current month's curve back from a screenshot of the history
// window, as a person reads it off the drawing: the vertical stretch of the
// readings' colour, against the limit line above it and the axis below it.
// Prints "top=MB bottom=MB" (the highest and lowest point of the curve), or
// says on standard error what it did not find.
#include "history/plotarea.h"

#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Antialiasing blends the edges of a line; its middle keeps the colour.
bool Near(QRgb pixel, const QColor &colour)
{
    constexpr int kSlack = 24;
    return std::abs(qRed(pixel) - colour.red()) <= kSlack
        && std::abs(qGreen(pixel) - colour.green()) <= kSlack
        && std::abs(qBlue(pixel) - colour.blue()) <= kSlack;
}

struct Stretch {
    int x = -1;
    int top = 0;
    int bottom = 0;
};

// The column where the readings' colour runs the longest way down: the
// curve between two readings of nearly the same time. The legend's short
// line and the dots are far shorter.
Stretch LongestStretch(const QImage &image)
{
    Stretch longest;
    for (int x = 0; x < image.width(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (!Near(image.pixel(x, y), HistoryColours::kReadings))
                continue;
            if (top < 0)
                top = y;
            bottom = y;
        }
        if (top >= 0 && bottom - top > longest.bottom - longest.top)
            longest = {x, top, bottom};
    }
    return longest;
}

// The middle of the nearest run of colour in column x, searching from y
// upwards (step -1) or downwards (step 1).
std::optional<double> LineFrom(const QImage &image, int x, int y, int step, const QColor &colour)
{
    for (; y >= 0 && y < image.height(); y += step) {
        if (!Near(image.pixel(x, y), colour))
            continue;
        int end = y;
        while (end + step >= 0 && end + step < image.height()
               && Near(image.pixel(x, end + step), colour))
            end += step;
        return (y + end) / 2.0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zevur-e2e-curve IMAGE LIMIT_MB\n");
        return 2;
    }
    const QImage image = QImage(args[1]).convertToFormat(QImage::Format_RGB32);
    const double limit = args[2].toDouble();
    const Stretch curve = LongestStretch(image);
    if (curve.x < 0 || curve.bottom - curve.top < 4) {
        std::fprintf(stderr, "no curve of two readings in the picture\n");
        return 1;
    }
    const std::optional<double> limitLine =
        LineFrom(image, curve.x, curve.top, -1, HistoryColours::kLimit);
    const std::optional<double> axis =
        LineFrom(image, curve.x, curve.bottom, 1, HistoryColours::kAxis);
    if (!limitLine || !axis) {
        std::fprintf(stderr, "no %s around the curve at x=%d\n", limitLine ? "axis" : "limit line",
                     curve.x);
        return 1;
    }
    const auto megabytes = [&](double y) { return (*axis - y) / (*axis - *limitLine) * limit; };
    std::printf("top=%.0f bottom=%.0f\n", megabytes(curve.top), megabytes(curve.bottom));
    return 0;
}
