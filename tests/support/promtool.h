#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

// What "promtool check metrics" says about text in Prometheus' exposition
// format: an empty text when it accepts it. None when promtool is not
// installed (Debian package prometheus).
inline std::optional<QByteArray> PromtoolProblems(const QByteArray &text)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        return std::nullopt;
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    check.write(text);
    check.closeWriteChannel();
    if (!check.waitForFinished(30000))
        return QByteArray("promtool did not finish");
    const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return said.isEmpty() ? QByteArray("promtool refused it") : said;
    return said;
}
