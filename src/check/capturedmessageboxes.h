#pragma once

#include "common/messageboxes.h"

#include <QStringList>

// Message boxes of a check without a window: nothing is shown and nobody is
// asked. Each box is kept so the check can report it, and answered with its
// default button; the input box is answered as cancelled.
class CapturedMessageBoxes : public MessageBoxes {
public:
    Answer show(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer,
                const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;

    // The texts of the boxes in the order they came, line ends as in the
    // box (a carriage return each).
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};
