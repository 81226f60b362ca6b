/*
 * Keeps a three-valued state in m_value and mirrors it onto the button's checked state, so the
 * style draws both checked and grayed pressed in. User clicks arrive through nextCheckState and
 * direct setChecked calls through the toggled connection. Both end in setValue, the only place
 * that changes the value and raises Click. Grayed is painted as the pressed button with a hatch
 * laid over it.
 */
#include "mainwindow/optionbox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

OptionBox::OptionBox(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setCheckable(true);
    setAutoDefault(false);
    // Someone toggling the button directly (QAbstractButton::setChecked)
    // still goes through the value, so value and look never disagree.
    connect(this, &QAbstractButton::toggled, this, &OptionBox::followCheckedState);
}

int OptionBox::value() const
{
    return m_value;
}

void OptionBox::setValue(int value)
{
    if (value < Unchecked || value > Grayed || value == m_value)
        return;
    // The value is set before setChecked, so the toggled signal this raises finds value and check
    // agreeing, and followCheckedState returns at once.
    m_value = value;
    setChecked(value != Unchecked);
    update();
    emit Click();
}

QString OptionBox::tag() const
{
    return m_tag;
}

void OptionBox::setTag(const QString &tag)
{
    m_tag = tag;
}

void OptionBox::nextCheckState()
{
    setValue(m_value == Checked ? Unchecked : Checked);
}

void OptionBox::followCheckedState(bool checked)
{
    // Grayed counts as checked, so checked true with value 2 changes nothing.
    if (checked != (m_value != Unchecked))
        setValue(checked ? Checked : Unchecked);
}

void OptionBox::paintEvent(QPaintEvent *event)
{
    if (m_value != Grayed) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);
    QColor hatch = palette().color(QPalette::Dark);
    hatch.setAlpha(120);
    painter.fillRect(rect().adjusted(2, 2, -2, -2), QBrush(hatch, Qt::Dense5Pattern));
}
