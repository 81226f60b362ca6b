/*
 * Records every box and prompt, then answers from the front of the test's scripted lists, falling
 * back to the box's default answer or to an empty string.
 */
#include "recordingmessageboxes.h"

MessageBoxes::Answer RecordingMessageBoxes::show(const QString &text, Icon icon, Buttons buttons,
                                                 Answer defaultAnswer, const QString &title)
{
    shown.append({text, icon, buttons, defaultAnswer, title});
    // The hook runs after the box is recorded but before an answer is taken, so it can still add
    // to answers.
    if (onShow)
        onShow();
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

QString RecordingMessageBoxes::inputBox(const QString &prompt, const QString &title,
                                        const QString &defaultText)
{
    asked.append({prompt, title, defaultText});
    if (!inputs.isEmpty())
        return inputs.takeFirst();
    return QString();
}
