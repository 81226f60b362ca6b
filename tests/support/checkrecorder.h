#pragma once

#include "traffic/checkcycle.h"

#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

// Records what a check cycle reports: every status text and every result.
class CheckRecorder {
public:
    explicit CheckRecorder(CheckCycle &cycle)
        : m_cycle(cycle)
    {
        QObject::connect(&cycle, &CheckCycle::statusChanged, &m_context,
                         [this](const QString &text) { statusTexts.append(text); });
        QObject::connect(&cycle, &CheckCycle::finished, &m_context,
                         [this](const CheckResult &result) { results.append(result); });
    }

    // Starts a check of request and waits for its result; false when the
    // start was refused or no result came in time.
    bool run(const CheckRequest &request, int waitMs = 20000)
    {
        QSignalSpy finished(&m_cycle, &CheckCycle::finished);
        return m_cycle.StartTrafficRequest(request) && finished.wait(waitMs);
    }

    // The evaluations that succeeded, in order.
    QList<StatisticsResult> successes() const
    {
        QList<StatisticsResult> list;
        for (const CheckResult &result : results) {
            if (result.ok())
                list.append(result.statistics);
        }
        return list;
    }

    QStringList statusTexts;
    QList<CheckResult> results;

private:
    CheckCycle &m_cycle;
    QObject m_context;
};
