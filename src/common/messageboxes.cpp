/*
 * Implements inform as an OK-only call to show, ignoring the answer.
 */
#include "common/messageboxes.h"

void MessageBoxes::inform(const QString &text, Icon icon, const QString &title)
{
    show(text, icon, Buttons::Ok, Answer::Ok, title);
}
