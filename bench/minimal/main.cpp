// The floor for start-up time and memory: a Qt Widgets program that shows
// one empty window of the main window's size and does nothing else.
//
//   zevur-minimal [TEXT]
//   zevur-minimal --widgets PICTURE
//
// With TEXT the window shows it in one label, so that the floor includes
// finding and loading a font, which every window with text pays. With
// --widgets it shows one of each kind of widget the main window shows at
// start (label, group box, field, button, status bar, plain-text box, tray
// icon and PICTURE, a JPEG, scaled into a label): what a window of those
// parts costs before any of the program's own work.

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

void addWidgets(QWidget &window, const QString &picture)
{
    (new QLabel(QStringLiteral("Domain-Name"), &window))->move(10, 10);
    (new QGroupBox(QStringLiteral("Einstellungen"), &window))->setGeometry(4, 40, 466, 80);
    (new QLineEdit(&window))->setGeometry(10, 130, 100, 21);
    (new QPushButton(QStringLiteral("&Ende"), &window))->setGeometry(120, 130, 60, 25);
    auto *status = new QStatusBar(&window);
    status->setGeometry(0, 378, 474, 17);
    status->showMessage(QStringLiteral("Daten vollständig"));
    // Below the window's bottom edge, as the listing box is.
    (new QPlainTextEdit(QStringLiteral("Text1"), &window))->setGeometry(30, 396, 405, 65);
    QImageReader reader(picture);
    reader.setScaledSize(QSize(135, 55));
    auto *image = new QLabel(&window);
    image->setGeometry(10, 200, 135, 55);
    image->setPixmap(QPixmap::fromImage(reader.read()));
    auto *tray = new QSystemTrayIcon(QIcon(image->pixmap()), &window);
    tray->show();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(474, 395);
    window.setWindowTitle(QStringLiteral("Minimal"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--widgets"))
        addWidgets(window, arguments[1]);
    else if (!arguments.isEmpty())
        (new QLabel(arguments[0], &window))->move(10, 10);
    window.show();
    return app.exec();
}
