#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

// The built program run as cron runs it: no display, no session bus (so no
// secret store), LC_ALL as given, and a home of its own with the XDG folders
// below it.
inline QProcessEnvironment CronEnvironment(const QString &home,
                                           const QString &locale = QStringLiteral("C.UTF-8"))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "http_proxy",
                             "HTTP_PROXY", "all_proxy", "ALL_PROXY", "LANG", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    return environment;
}

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts program with arguments in the cron environment of home, writes
// input to it and waits in the event loop (so that servers of the test can
// answer) until it ends.
inline ProgramRun RunProgram(const QString &program, const QStringList &arguments,
                             const QString &home, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(CronEnvironment(home));
    process.setWorkingDirectory(home);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    ProgramRun run;
    run.finished = finished.count() > 0 || finished.wait(60000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
