#pragma once

#include "traffic/checkhost.h"

#include <QString>
#include <array>
#include <optional>

// The check cycle's window when there is none: the fields are set by the
// headless check, and what the window would show (status line, chart,
// listing) is kept for the report instead.
class HeadlessHost : public CheckHost {
public:
    static constexpr int kFieldCount = 4;

    void setFieldText(int index, const QString &text);

    QString fieldText(int index) const override;
    void setStatusText(const QString &text) override;
    void showChart(const StatisticsResult &result) override;
    void setListing(const QString &listing) override;
    // A headless check is never in autostart mode, so Autostop never applies.
    bool autoUnloadChecked() const override;
    void unloadMainWindow() override;

    // The last status text without the blank that ShowStatus puts in front.
    QString statusText() const;
    // The evaluation that filled the chart, none while no evaluation succeeded.
    const std::optional<StatisticsResult> &chart() const { return m_chart; }
    const QString &listing() const { return m_listing; }

private:
    std::array<QString, kFieldCount> m_fields;
    QString m_statusText;
    std::optional<StatisticsResult> m_chart;
    QString m_listing;
};
