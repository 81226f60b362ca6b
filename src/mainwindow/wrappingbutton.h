#pragma once

#include <QPushButton>

// A push button whose caption wraps at word boundaries onto several lines
// when it does not fit on one, as the About dialog's narrow buttons need.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
