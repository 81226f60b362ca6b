#pragma once

#include "common/messageboxes.h"

#include <QPointer>
#include <QWidget>

// Message boxes and the input box as real modal dialogs, centred on the
// main window when one is given.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget *parentWindow = nullptr);

    void setParentWindow(QWidget *parentWindow);

    Answer show(const QString &text, Icon icon, Buttons buttons,
                Answer defaultAnswer = Answer::Ok,
                const QString &title = kApplicationTitle) override;
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;

private:
    QPointer<QWidget> m_parent;
};
