#pragma once

#include <QDate>
#include <QString>

// The text of the About dialog: program, version and what it does, the
// credit line ending with the year of today, and where to find the maker.
// Lines are separated by a single carriage return.
QString AboutText(const QDate &today);

// The subject of the support mail: title, version and the system it runs
// on, e.g. "Zevur-Ezaz (V1.0 A) unter Linux 6.1.0".
QString SupportMailSubject(const QString &systemNameAndVersion);

// The mailto address of the support mail with the subject percent-encoded,
// so that the mail program shows it exactly, blanks and parentheses included.
QString SupportMailTarget(const QString &systemNameAndVersion);
