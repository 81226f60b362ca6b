/*
 * Records each message box text in arrival order and answers with the given default; input boxes
 * answer an empty string.
 */
#include "check/capturedmessageboxes.h"

MessageBoxes::Answer CapturedMessageBoxes::show(const QString &text, Icon, Buttons,
                                                Answer defaultAnswer, const QString &)
{
    m_texts.append(text);
    return defaultAnswer;
}

QString CapturedMessageBoxes::inputBox(const QString &, const QString &, const QString &)
{
    return {};
}
