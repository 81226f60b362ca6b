/*
 * Forwards every box, input box and other dialog to the wrapped MessageBoxes through track, which
 * counts it as open while the call runs and then calls the all-closed handler, if set, once the
 * count falls back to zero.
 */
#include "common/trackedmessageboxes.h"

TrackedMessageBoxes::TrackedMessageBoxes(MessageBoxes &boxes)
    : m_boxes(boxes)
{
}

void TrackedMessageBoxes::setAllClosedHandler(std::function<void()> handler)
{
    m_allClosed = std::move(handler);
}

template <typename Call>
auto TrackedMessageBoxes::track(Call &&call)
{
    // Counted before the call, so anyOpen() reports true for as long as the box is showing; nested
    // boxes only raise the count further.
    ++m_open;
    auto answer = call();
    if (--m_open == 0 && m_allClosed)
        m_allClosed();
    return answer;
}

MessageBoxes::Answer TrackedMessageBoxes::show(const QString &text, Icon icon, Buttons buttons,
                                               Answer defaultAnswer, const QString &title)
{
    return track([&] { return m_boxes.show(text, icon, buttons, defaultAnswer, title); });
}

QString TrackedMessageBoxes::inputBox(const QString &prompt, const QString &title,
                                      const QString &defaultText)
{
    return track([&] { return m_boxes.inputBox(prompt, title, defaultText); });
}

QString TrackedMessageBoxes::otherDialog(const std::function<QString()> &dialog)
{
    return track(dialog);
}
