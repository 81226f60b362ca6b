#include "check/headlessdispatch.h"

#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/headlesscheck.h"
#include "check/historyreport.h"
#include "history/traffichistory.h"
#include "settings/appsettings.h"
#include "settings/clock.h"
#include "settings/keychainsecretstore.h"
#include "settings/paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <QStringList>
#include <cstdio>

namespace {

QStringList ArgumentsAfterProgram(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

class StandardStreams {
public:
    StandardStreams()
    {
        // By descriptor and unbuffered: a line is then read byte by byte,
        // never further than its end, and a NUL in it is kept (through a
        // FILE * Qt reads lines with fgets, which ends them at a NUL).
        in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
        out.open(stdout, QIODevice::WriteOnly);
        // Unbuffered, so that diagnostics keep their place among Qt's own.
        err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~StandardStreams()
    {
        out.flush();
        err.flush();
    }

    QFile in;
    QFile out;
    QFile err;
};

// --history: the site of the settings file the window would use, or of --ini.
int RunHistory(const CheckOptions &options, StandardStreams &streams)
{
    const QString iniPath = options.iniFile
        ? QFileInfo(*options.iniFile).absoluteFilePath()
        : ResolveIniPath(AppDirectory(), UserConfigDirectory());
    const HistoryFormat format = options.json ? HistoryFormat::Json
        : options.csv                         ? HistoryFormat::Csv
                                              : HistoryFormat::Text;
    TrafficHistory history(HistoryFilePath());
    return PrintHistory(iniPath, format, history, SystemClock().now(), streams.out);
}

int RunCommandLine(const QStringList &arguments, StandardStreams &streams)
{
    const ParsedCheckArguments parsed = ParseCheckArguments(arguments);
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!parsed.error.isEmpty()) {
        streams.out.write(UnknownReport(parsed.error, parsed.options.json));
        streams.err.write(QStringLiteral("%1 --help zeigt die Optionen.\n").arg(programName).toUtf8());
        return int(TrafficStatus::Unknown);
    }
    if (parsed.options.help) {
        streams.out.write(CheckHelpText(programName).toUtf8());
        return 0;
    }
    if (parsed.options.version) {
        streams.out.write((CheckVersionText() + u'\n').toUtf8());
        return 0;
    }
    if (parsed.options.history)
        return RunHistory(parsed.options, streams);
    // The settings are found exactly as the window finds them, unless --ini
    // names the file; only then is the program's own one not looked for.
    // Nobody watches a run from cron or a monitoring system: a prompt to
    // unlock the keyring would stay on the screen after it.
    KeychainSecretStore secrets(KeychainSecretStore::Prompting::Never);
    SystemClock clock;
    AppSettings settings;
    QString folderNotice;
    const QString iniPath = parsed.options.iniFile
        ? QString()
        : ResolveIniPath(AppDirectory(), UserConfigDirectory(), InstallPrefixes(), &folderNotice);
    // Icinga 2 takes standard error into the plugin output as well, in the
    // order the lines arrive: the status line must come first, so the
    // check's diagnostics follow its report.
    QBuffer diagnostics;
    diagnostics.open(QIODevice::WriteOnly);
    if (!folderNotice.isEmpty())
        diagnostics.write((folderNotice + u'\n').toUtf8());
    TrafficHistory history(HistoryFilePath());
    HeadlessCheck check(secrets, clock, iniPath, settings, streams.in, streams.out, diagnostics,
                        history);
    const int exitCode = check.run(parsed.options);
    streams.out.flush();
    streams.err.write(diagnostics.data());
    return exitCode;
}

} // namespace

std::optional<int> HeadlessDispatch(int &argc, char **argv)
{
    if (!IsHeadlessCommandLine(ArgumentsAfterProgram(argc, argv)))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    StandardStreams streams;
    return RunCommandLine(QCoreApplication::arguments().mid(1), streams);
}
