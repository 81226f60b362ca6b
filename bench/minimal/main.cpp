// The floor for start-up time and memory: a Qt Widgets program that shows
// one empty window of the main window's size and does nothing else.
//
//   zevur-minimal [TEXT]
//
// With TEXT the window shows it in one label, so that the floor includes
// finding and loading a font, which every window with text pays.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(474, 395);
    window.setWindowTitle(QStringLiteral("Minimal"));
    if (argc > 1)
        (new QLabel(QString::fromLocal8Bit(argv[1]), &window))->move(10, 10);
    window.show();
    return app.exec();
}
