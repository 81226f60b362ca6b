/*
 * Converts between argument lists and Desktop Entry values and reads one key from a desktop file.
 * Writing applies DesktopExecValue and then EscapeDesktopString; reading undoes them in reverse
 * order through ReadDesktopEntryValue, which unescapes, and SplitDesktopExecValue.
 */
#include "desktop/desktopentry.h"

#include <QFile>

namespace {

// Characters that oblige an Exec argument to be quoted.
const QString kReservedInExec = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters that must be escaped by a backslash inside a quoted argument.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

// The % is doubled before the quoting check, so the output holds the doubled form, and an empty
// argument is quoted so it survives as "" instead of vanishing; for example a b%c becomes "a
// b%%c".
QString quoteExecArgument(const QString &argument, bool alwaysQuote)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool reserved = alwaysQuote || text.isEmpty();
    for (const QChar c : text)
        reserved = reserved || kReservedInExec.contains(c);
    if (!reserved)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (kEscapedInQuotes.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace

QString DesktopExecValue(const QStringList &arguments)
{
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        words.append(quoteExecArgument(arguments[i], i == 0));
    return words.join(QLatin1Char(' '));
}

QStringList SplitDesktopExecValue(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes a backslash escapes only the four characters of kEscapedInQuotes; any
        // other backslash falls to the last branch and is kept literally.
        if (inQuotes && c == u'\\' && i + 1 < exec.size() && kEscapedInQuotes.contains(exec[i + 1])) {
            word += exec[++i];
        } else if (c == u'"') {
            // The quote itself is dropped; setting inWord lets "" yield an empty argument.
            inQuotes = !inQuotes;
            inWord = true;
        } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
            word += c;
            ++i;
            inWord = true;
        } else if (c == u' ' && !inQuotes) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString EscapeDesktopString(const QString &value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeDesktopString(const QString &escaped)
{
    QString value;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        if (c != u'\\' || i + 1 == escaped.size()) {
            value += c;
            continue;
        }
        const QChar next = escaped[++i];
        if (next == u's')
            value += u' ';
        else if (next == u'n')
            value += u'\n';
        else if (next == u't')
            value += u'\t';
        else if (next == u'r')
            value += u'\r';
        else if (next == u'\\')
            value += u'\\';
        else
            value += QString(u'\\') + next;
    }
    return value;
}

QString ReadDesktopEntryValue(const QString &filePath, const QString &key)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntryGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches matching on or off, so the same key in another group is
        // ignored; the first match wins.
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return UnescapeDesktopString(line.mid(equals + 1).trimmed());
    }
    return QString();
}
