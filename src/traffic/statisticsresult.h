#pragma once

#include <QList>
#include <QString>

// One month row of the statistics table, as the evaluation read it.
struct MonthRow {
    QString label;       // cell 1, as it stands in the lower-cased page
    QString trafficCell; // cell 2 before number conversion
    QString thirdCell;   // cell 3, shown only in the listing
    float value = 0;     // cell 2 read as MB
};

// What the evaluation of a received page gives: either a failure, or the
// month rows (oldest first, the current month last) with the limit.
struct StatisticsResult {
    bool ok = false;
    QList<MonthRow> months;
    QString listing;          // one "label traffic third\r\n" line per month, oldest first
    float limit = 0;          // read from the limit field
    float currentTraffic = 0; // value of the current month (the last row)
};
