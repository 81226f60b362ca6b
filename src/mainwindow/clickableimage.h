#pragma once

#include <QLabel>

// A picture that fills its box (the aspect ratio is not kept), with a thin
// single border, and reports a click of the left mouse button released
// over it.
class ClickableImage : public QLabel {
    Q_OBJECT
public:
    explicit ClickableImage(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
