#pragma once

#include "traffic/checkhost.h"

#include <QList>
#include <QStringList>
#include <functional>

// CheckHost double: fields set by the test; records status texts, charts,
// listings and unloads. The hooks let a test act at those moments, e.g.
// delete the check cycle as an unloading window would.
class RecordingCheckHost : public CheckHost {
public:
    QString fieldText(int index) const override;
    void setStatusText(const QString &text) override;
    void showChart(const StatisticsResult &result) override;
    void setListing(const QString &listing) override;
    bool autoUnloadChecked() const override;
    void unloadMainWindow() override;

    QStringList fields{QString(), QString(), QString(), QString()}; // PropTB(0..3)
    bool autoUnload = false;

    QStringList statusTexts;
    QList<StatisticsResult> charts;
    QStringList listings;
    int unloadCount = 0;

    std::function<void(const QString &)> onStatus;
    std::function<void()> onUnload;
};
