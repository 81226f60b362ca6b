#pragma once

#include "history/historytypes.h"
#include "history/monthcurve.h"

#include <QWidget>

class MonthBarsView;
class MonthCurveView;
class QGroupBox;
class QLabel;
class QPushButton;

// "Verlauf": what the history holds of the site of the main window. Above,
// the current month as a curve with the limit and both projections; below,
// every month ever seen as bars, those the page no longer shows marked as
// coming from the history. It shows and asks nothing by itself: the main
// window's controller fills it and does the export it asks for.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent = nullptr);

    // domain: whose history it is (empty: no site entered yet); message:
    // why the history could not be read, shown instead of a status.
    void showHistory(const QString &domain, const SiteHistory &history, const MonthCurve &curve,
                     const QString &message = {});
    void setStatusText(const QString &text);
    QString statusText() const;

    MonthCurveView *curveView() const { return m_curve; }
    MonthBarsView *barsView() const { return m_bars; }
    QPushButton *exportButton() const { return m_export; }

signals:
    // "Als CSV exportieren ..." was pressed.
    void exportRequested();

private:
    QLabel *m_title;
    QGroupBox *m_monthBox;
    MonthCurveView *m_curve;
    MonthBarsView *m_bars;
    QLabel *m_status;
    QPushButton *m_export;
};
