// The floor for start-up time and memory: a Qt Widgets program that shows
// one empty window of the main window's size and does nothing else.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(474, 395);
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.show();
    return app.exec();
}
