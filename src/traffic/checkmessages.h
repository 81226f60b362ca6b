#pragma once

#include "traffic/statisticsresult.h"

#include <QString>

// The texts a finished check puts in front of the user, whoever shows them.
inline const QString kStatusStarting = QStringLiteral("Starte Anfrage an Server...");
inline const QString kStatusReceiving = QStringLiteral("Erhalte Daten ...");
inline const QString kStatusComplete = QStringLiteral("Daten vollständig");
inline const QString kStatusFailed = QStringLiteral("Daten können nicht ausgewertet werden");

// The message of a check whose page could not be evaluated.
QString FailureMessageText();

// The limit warning for a successful evaluation: its current month and limit
// in the number text form of messages.
QString LimitWarningText(const StatisticsResult &result);
