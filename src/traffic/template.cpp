/*
 * Fills message templates in two passes: SubstitutePlaceholders runs ReplacePlaceholder for %1
 * through %10, each pass on the text the pass before produced, and ExpandEscapes then turns the
 * backslash escapes into characters. Since escapes are expanded last, an escape that came in with
 * an argument is expanded too.
 */
#include "traffic/template.h"

namespace {

constexpr int MaxArguments = 10;

// Replaces every occurrence of "%<number>" in text, scanning from left to
// right; the inserted argument is not searched again in the same step.
QString ReplacePlaceholder(const QString &text, int number, const QString &argument)
{
    const QString placeholder = QLatin1Char('%') + QString::number(number);
    // "%1" directly followed by "0" is the placeholder %10.
    const bool skipBeforeZero = number == 1;

    QString result;
    qsizetype from = 0;
    for (;;) {
        qsizetype found = text.indexOf(placeholder, from);
        // For "%1 of %10" and number 1, the match at 0 is followed by a blank and is taken; the
        // one at 6 is followed by "0", so the search resumes behind it, finds nothing, and the
        // result is the argument followed by " of %10".
        while (found >= 0 && skipBeforeZero) {
            const qsizetype after = found + placeholder.size();
            if (after >= text.size() || text.at(after) != QLatin1Char('0'))
                break;
            found = text.indexOf(placeholder, after);
        }
        if (found < 0)
            break;
        result += QStringView(text).sliced(from, found - from);
        result += argument;
        from = found + placeholder.size();
    }
    // Without any match the text comes back as it was, with no new string built.
    if (from == 0)
        return text;
    result += QStringView(text).sliced(from);
    return result;
}

QChar EscapedCharacter(QChar letter)
{
    switch (letter.toLower().unicode()) {
    case 't':
        return QChar(9);
    case 'n':
        return QChar(13);
    case 'l':
        return QChar(10);
    case 'h':
        return QChar(34);
    default:
        return letter;
    }
}

} // namespace

QString FillTemplate(const QString &tmpl, const QStringList &args)
{
    return ExpandEscapes(SubstitutePlaceholders(tmpl, args));
}

QString SubstitutePlaceholders(const QString &tmpl, const QStringList &args)
{
    QString text = tmpl;
    for (int number = 1; number <= MaxArguments; ++number)
        text = ReplacePlaceholder(text, number, args.value(number - 1));
    return text;
}

QString ExpandEscapes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool escapePending = false;
    for (const QChar c : text) {
        if (escapePending) {
            result += EscapedCharacter(c);
            escapePending = false;
        } else if (c == QLatin1Char('\\')) {
            escapePending = true;
        } else {
            result += c;
        }
    }
    return result;
}
