#pragma once

#include "check/checkreport.h"
#include "check/thresholdrange.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of the headless check. Values given here replace the
// stored settings field by field; what is not given comes from the store.
struct CheckOptions {
    static constexpr int kDefaultTimeoutSeconds = 60;

    bool check = false;
    bool history = false; // --history: print the stored history instead
    bool csv = false;     // --history --csv
    bool help = false;
    bool version = false;
    bool json = false;
    bool passwordStdin = false;
    std::optional<QString> domain; // the domain field: HOST[:PORT]
    std::optional<QString> login;
    std::optional<QString> limit;  // the limit field, read as the window reads it
    int timeoutSeconds = kDefaultTimeoutSeconds;
    // The settings file to take the fields (and the password entry) from
    // instead of the one the window uses.
    std::optional<QString> iniFile;
    // Where to write the outcome for Prometheus' node_exporter.
    std::optional<QString> prometheusFile;
    CheckLevels levels;
    // The status of a site that does not answer, runs out of time or sends
    // a page that cannot be evaluated. UNKNOWN by default, as scripts
    // written before the option rely on; the check's own trouble (options,
    // settings, files) stays UNKNOWN whatever is chosen.
    TrafficStatus failureStatus = TrafficStatus::Unknown;
};

struct ParsedCheckArguments {
    CheckOptions options;
    // Empty when the arguments are fine; otherwise the reason in German.
    // It never quotes a value or a stray argument: a password typed by
    // mistake on the command line must not be echoed.
    QString error;
};

// Whether a command line (without the program name) asks for the headless
// check (or --history) instead of the window: any argument starting with "--", or one of
// the check's short options on its own ("-w", "-c", "-t", "-h", "-V").
// Everything else, "/AUTOSTART" and Qt's window options ("-platform",
// "-style", "-widgetcount", ...) included, keeps opening the window.
bool IsHeadlessCommandLine(const QStringList &arguments);

// Parses the arguments after the program name. Long options take their
// value as the next argument or after "=" ("--limit=1 000"), short ones as
// the next argument or right after the letter ("-w 80", "-w80").
ParsedCheckArguments ParseCheckArguments(const QStringList &arguments);

// The text of --help (German, ends with a line feed).
QString CheckHelpText(const QString &programName);

// The text of --version: the program title with the version as the About
// dialog shows it, e.g. "Zevur-Ezaz (V1.0 A)".
QString CheckVersionText();
