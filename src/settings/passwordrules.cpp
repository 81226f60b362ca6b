/*
 * Checks raw password bytes against the header-line rules in order of cost: the size first, then
 * forbidden bytes, then UTF-8 decoding. Each refusal can be turned into a German sentence ending
 * for messages.
 */
#include "settings/passwordrules.h"

#include <QStringDecoder>

CheckedPassword CheckPassword(const QByteArray &bytes)
{
    if (bytes.size() > kMaxPasswordBytes)
        return {{}, PasswordProblem::TooLong};
    if (bytes.contains('\0'))
        return {{}, PasswordProblem::Nul};
    if (bytes.contains('\n') || bytes.contains('\r'))
        return {{}, PasswordProblem::LineBreak};
    // Stateless decoding keeps nothing for a later call, so a sequence cut off at the end shows up
    // through hasError and the bytes are refused as NotUtf8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString password = utf8.decode(bytes);
    if (utf8.hasError())
        return {{}, PasswordProblem::NotUtf8};
    return {password, std::nullopt};
}

QString PasswordProblemText(PasswordProblem problem)
{
    switch (problem) {
    case PasswordProblem::TooLong:
        return QStringLiteral("ist länger als %1 Bytes").arg(kMaxPasswordBytes);
    case PasswordProblem::Nul:
        return QStringLiteral("enthält ein Nullzeichen");
    case PasswordProblem::LineBreak:
        return QStringLiteral("enthält einen Zeilenumbruch");
    case PasswordProblem::NotUtf8:
        return QStringLiteral("ist kein gültiges UTF-8");
    case PasswordProblem::NotText:
        return QStringLiteral("ist kein Text");
    }
    return {};
}
