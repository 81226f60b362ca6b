#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

// What "promtool check metrics" says about text in Prometheus' exposition
// format: an empty text when it accepts it. A missing promtool (Debian
// package prometheus, installed by tools/deps.sh) is a problem too, so that
// the check cannot pass unseen.
inline QByteArray PromtoolProblems(const QByteArray &text)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        return QByteArray("promtool is not installed (Debian package prometheus)");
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
