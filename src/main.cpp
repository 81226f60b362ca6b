#include "check/headlessdispatch.h"
#include "mainwindow/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Command-line options ("--check" ...) run without any window or display.
    if (const std::optional<int> exitCode = HeadlessDispatch(argc, argv))
        return *exitCode;
    QApplication app(argc, argv);
    Form1 form;
    form.setWindowTitle(QStringLiteral("Zevur-Ezaz"));
    form.show();
    return app.exec();
}
