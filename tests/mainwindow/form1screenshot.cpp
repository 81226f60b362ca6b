// Draws the main window as it looks after a check, for the README:
//   form1screenshot OUTPUT.png
// tools/screenshot.sh runs it under Xvfb so that real fonts are used.
#include "mainwindow/form1.h"
#include "mainwindow/optionbox.h"
#include "traffic/statisticsresult.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Twelve months under a 5000 MB limit, with the last month's figure as the current traffic.
StatisticsResult sampleResult()
{
    StatisticsResult result;
    result.ok = true;
    result.limit = 5000;
    const QList<QPair<QString, float>> months = {
        {"jan 2024", 2140.5f}, {"feb 2024", 2630.2f}, {"mär 2024", 3105.8f},
        {"apr 2024", 2877.0f}, {"mai 2024", 3390.4f}, {"jun 2024", 4012.9f},
        {"jul 2024", 3650.1f}, {"aug 2024", 2980.6f}, {"sep 2024", 3720.3f},
        {"okt 2024", 4385.7f}, {"nov 2024", 4120.0f}, {"dez 2024", 4602.4f}};
    for (const auto &[label, value] : months)
        result.months.append({label, QString(), QString(), value});
    result.currentTraffic = result.months.last().value;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without exactly one output path it exits with 2 and draws nothing.
    if (argc != 2)
        return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);

    Form1 form;
    form.setWindowTitle(QStringLiteral("Zevur-Ezaz"));
    // The text fields get sample values; the 5000 matches the sample result's limit.
    form.PropTB(0)->setText(QStringLiteral("www.example.org"));
    form.PropTB(1)->setText(QStringLiteral("5000"));
    form.PropTB(2)->setText(QStringLiteral("web123"));
    form.PropTB(3)->setText(QStringLiteral("geheim"));
    form.Btn(0)->setEnabled(true);
    // The chart is sized before the result is drawn into it.
    form.sizeChartToLayer();
    form.showChart(sampleResult());
    form.UsingLANChk()->setValue(1);
    form.setStatusText(QStringLiteral(" Daten vollständig"));
    form.show();

    int status = 1;
    // A second after the event loop starts, the window is grabbed and saved and the loop ends;
    // status becomes 0 only if saving worked.
    QTimer::singleShot(1000, &form, [&] {
        status = form.grab().save(output) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
