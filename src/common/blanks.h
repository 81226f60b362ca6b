#pragma once

#include <QString>

// The text without blanks at its start and end. Only blanks count, like the
// trimming of an input line: tabs and other white space stay part of it.
inline QString WithoutSurroundingBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}
