#pragma once

#include "common/tristatebox.h"

#include <QPushButton>

// A three-valued option box drawn as a push button that stays pressed in
// while it is checked (0 unchecked, 1 checked, 2 grayed).
//
// Grayed is drawn pressed in like "checked", with a dotted hatching over
// the face, so it reads as "neither on nor off" and not as disabled. A click (mouse, Space, access key) turns 0 into 1,
// 1 into 0 and 2 into 1.
//
// Click() is the box's click event: it is raised by every user click and
// by every change of the value made by code, never when setValue() is
// called with the value the box already has. Connect handlers to Click(),
// not to QAbstractButton::clicked, which code changes do not raise.
class OptionBox : public QPushButton, public TriStateBox {
    Q_OBJECT
public:
    explicit OptionBox(const QString &caption, QWidget *parent = nullptr);

    int value() const override;
    // Values other than 0, 1 and 2 are ignored.
    void setValue(int value) override;
    QString tag() const override;
    void setTag(const QString &tag) override;

signals:
    void Click();

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followCheckedState(bool checked);

    int m_value = Unchecked;
    QString m_tag;
};
