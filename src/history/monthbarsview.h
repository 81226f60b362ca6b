#pragma once

#include "history/historytypes.h"

#include <QList>
#include <QWidget>

// Every month the history has seen, oldest first, as bars beside the limit
// line. Months that the page no longer shows, known only from the
// history, are drawn lighter and hatched.
class MonthBarsView : public QWidget {
    Q_OBJECT
public:
    explicit MonthBarsView(QWidget *parent = nullptr);

    void setMonths(const QList<StoredMonth> &months, double limit);
    const QList<StoredMonth> &months() const { return m_months; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawLegend(QPainter &painter) const;

    QList<StoredMonth> m_months;
    double m_limit = 0;
};
