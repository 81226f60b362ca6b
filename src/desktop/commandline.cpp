/*
 * Converts between an argument list and one command-line text. JoinCommandLine quotes each
 * argument as needed and joins them with blanks, and SplitCommandLine reads the words back.
 * Backslashes are treated specially only where a run of them reaches a quote.
 */
#include "desktop/commandline.h"

namespace {

bool needsQuotes(const QString &argument)
{
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"')
            return true;
    }
    return false;
}

QString quoteArgument(const QString &argument)
{
    if (!needsQuotes(argument))
        return argument;
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote gets one more.
        if (c == u'"')
            quoted += QString(backslashes * 2 + 1, u'\\');
        else
            quoted += QString(backslashes, u'\\');
        quoted += c;
        backslashes = 0;
    }
    // Doubled so that the closing quote stays a closing quote.
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

} // namespace

QString JoinCommandLine(const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &argument : arguments)
        quoted.append(quoteArgument(argument));
    return quoted.join(u' ');
}

QStringList SplitCommandLine(const QString &commandLine)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    qsizetype backslashes = 0;
    for (const QChar c : commandLine) {
        if (c == u'\\') {
            ++backslashes;
            inWord = true;
            continue;
        }
        if (c == u'"') {
            // An odd count means the last backslash escapes the quote: three backslashes and a
            // quote give one backslash and a literal quote. An even count is halved and the quote
            // toggles quoting.
            word += QString(backslashes / 2, u'\\');
            if (backslashes % 2 == 1)
                word += c;
            else
                inQuotes = !inQuotes;
            backslashes = 0;
            inWord = true;
            continue;
        }
        word += QString(backslashes, u'\\');
        backslashes = 0;
        // Blanks and tabs end a word only outside quotes. Because a quote sets inWord, "" still
        // yields an empty word instead of vanishing.
        if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    word += QString(backslashes, u'\\');
    if (inWord)
        words.append(word);
    return words;
}
