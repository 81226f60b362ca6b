#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A calendar month, stored as the number yyyymm (202606 for June 2026).
struct YearMonth {
    int year = 0;
    int month = 0; // 1 to 12

    static YearMonth of(QDate date) { return {date.year(), date.month()}; }
    static YearMonth fromKey(int key) { return {key / 100, key % 100}; }
    int key() const { return year * 100 + month; }
    YearMonth previous() const
    {
        return month > 1 ? YearMonth{year, month - 1} : YearMonth{year - 1, 12};
    }
    QDate firstDay() const { return QDate(year, month, 1); }
    // "2026-06"
    QString isoText() const;
    friend bool operator==(const YearMonth &, const YearMonth &) = default;
};

// Whose history it is: the domain field together with the settings file
// it came from, so that two copies watching two sites keep two histories.
// Never a login or a password.
struct HistorySite {
    QString domain;
    QString settingsFile; // absolute, links resolved as far as they exist

    // The site of a domain field and the settings file at iniPath.
    static HistorySite of(const QString &domain, const QString &iniPath);
};

// One check's figure of the month the page calls its newest.
struct StoredReading {
    qint64 takenUtc = 0;      // seconds since 1970, UTC
    std::optional<int> month; // yyyymm, when the label names a month
    double megabytes = 0;
    double limit = 0; // the limit in MB at that check
};

// The newest figure ever seen of one month row.
struct StoredMonth {
    QString label;            // as the page had it (cut at kMaxLabelLength)
    std::optional<int> month; // yyyymm, when the label names a month
    int place = 0;            // yyyymm where it sorts: its month, or the one its row stood for
    double megabytes = 0;
    qint64 seenUtc = 0;  // the last check that saw it
    bool onPage = false; // the newest reading's page still shows it
};

struct SiteHistory {
    QList<StoredMonth> months;     // oldest first
    QList<StoredReading> readings; // of the month asked for, oldest first
};
