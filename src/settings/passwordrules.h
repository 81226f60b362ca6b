#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the program takes as a password, wherever it comes from (the secret
// store, standard input): text that fits one header line. Anything else is
// refused rather than sent as something else or as a huge request header.

// The longest password in bytes: far above any real password, and small
// enough that a runaway input can neither fill the memory nor end up as a
// huge request header.
inline constexpr qsizetype kMaxPasswordBytes = 4096;

enum class PasswordProblem { TooLong, Nul, LineBreak, NotUtf8, NotText };

struct CheckedPassword {
    QString password;                       // when usable
    std::optional<PasswordProblem> problem; // why not
};

// The password the bytes spell as UTF-8, or why they cannot be one.
CheckedPassword CheckPassword(const QByteArray &bytes);

// The problem as the end of a German sentence about the password:
// "ist länger als 4096 Bytes", "enthält ein Nullzeichen", ...
QString PasswordProblemText(PasswordProblem problem);
