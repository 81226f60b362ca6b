#pragma once

#include "common/messageboxes.h"

#include <functional>

// Passes every box on to another MessageBoxes and knows whether one is open,
// so that work which would open a box of its own (the automatic check) waits
// until the user has answered: boxes never pile up on each other.
class TrackedMessageBoxes : public MessageBoxes {
public:
    // boxes must outlive this object.
    explicit TrackedMessageBoxes(MessageBoxes &boxes);

    Answer show(const QString &text, Icon icon, Buttons buttons,
                Answer defaultAnswer = Answer::Ok,
                const QString &title = kApplicationTitle) override;
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;

    // Runs another modal dialog (a file dialog) and counts it as an open
    // box meanwhile; returns what it gives.
    QString otherDialog(const std::function<QString()> &dialog);

    // A box or the input box is open (possibly several, nested).
    bool anyOpen() const { return m_open > 0; }
    // Called each time the last open box has been answered.
    void setAllClosedHandler(std::function<void()> handler);

private:
    template <typename Call>
    auto track(Call &&call);

    MessageBoxes &m_boxes;
    int m_open = 0;
    std::function<void()> m_allClosed;
};
