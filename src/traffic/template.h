#pragma once

#include <QString>
#include <QStringList>

#include <concepts>

// Message templates: one-line texts with the placeholders %1 to %10 and the
// escapes \t (tab), \n (carriage return), \l (line feed) and \h (double quote).

// Fills the placeholders with args (a missing argument is the empty text;
// arguments beyond the tenth are ignored), then expands the escapes, also
// those that came in with an argument.
QString FillTemplate(const QString &tmpl, const QStringList &args = {});

// Convenience form: FillTemplate(tmpl, a, b, ...) with up to ten texts.
template <typename... Args>
    requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 10
             && (std::convertible_to<const Args &, QString> && ...))
QString FillTemplate(const QString &tmpl, const Args &...args)
{
    return FillTemplate(tmpl, QStringList{QString(args)...});
}

// Replaces %1, then %2, ... up to %10, each step on the text the steps before
// produced, so a placeholder brought in by an argument is filled by a later
// step. In the first step a "%1" directly followed by "0" is left for %10.
QString SubstitutePlaceholders(const QString &tmpl, const QStringList &args);

// Expands the backslash escapes (letters compared without case); a backslash
// before any other character gives that character, a trailing one is dropped.
QString ExpandEscapes(const QString &text);
