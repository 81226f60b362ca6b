// zevur-demo-history HISTORY INI DOMAIN MB
// Fills the history file HISTORY with what a year of checks of the demo
// page would have left for the site (DOMAIN and the settings file INI):
// the months of a page a year ago, and this month's readings every six
// hours up to two hours ago, climbing faster in the last days towards MB,
// the figure the demo page now shows. The screenshot of the history window
// starts from it.
#include "history/traffichistory.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

// As tools/demo/make-page.sh writes them: "Dez 2026".
QString Label(QDate month)
{
    static const char *const names[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return QStringLiteral("%1 %2")
        .arg(QString::fromUtf8(names[month.month() - 1]))
        .arg(month.year());
}

StatisticsResult Page(QDate newest, const QList<float> &oldestFirst)
{
    StatisticsResult page;
    page.ok = true;
    page.limit = 1000;
    for (qsizetype i = 0; i < oldestFirst.size(); ++i)
        page.months.append(
            {Label(newest.addMonths(-(oldestFirst.size() - 1 - i))), {}, {}, oldestFirst[i]});
    page.currentTraffic = oldestFirst.last();
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: zevur-demo-history HISTORY INI DOMAIN MB\n");
        return 2;
    }
    TrafficHistory history(args[1]);
    const HistorySite site = HistorySite::of(args[3], args[2]);
    const double target = args[4].toDouble();
    const QDateTime now = QDateTime::currentDateTime();

    const QDateTime yearAgo = now.addYears(-1).addDays(-20);
    const QString message =
        history
            .Record(
                site,
                Page(yearAgo.date(), {310, 344, 402, 380, 455, 520, 498, 476, 530, 610, 580, 640}),
                yearAgo)
            .message;
    if (!message.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 1;
    }
    // Faster towards the end: the figure grows with the square of the time.
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    const double span = double(monthStart.secsTo(now));
    for (QDateTime taken = monthStart.addSecs(6 * 3600); taken < now.addSecs(-2 * 3600);
         taken = taken.addSecs(6 * 3600)) {
        const double share = double(monthStart.secsTo(taken)) / span;
        const float figure = float(std::round(target * (0.55 * share + 0.45 * share * share)));
        history.Record(site, Page(taken.date(), {380, 420, figure}), taken);
    }
    return 0;
}
