/*
 * Turns the headless check's command line into CheckOptions. Each argument is looked up by long
 * name or short letter in one table, its value is taken from after "=" or the letter, or from the
 * next argument, and Apply validates and stores it. Only after every argument is stored does
 * Mismatch reject combinations that do not go together. The first problem stops parsing and
 * becomes a German message that names the option as spelled but never its value. The same table
 * also decides whether a command line asks for headless mode, and the help and version texts are
 * built here.
 */
#include "check/checkoptions.h"

#include "common/messageboxes.h"
#include "programinfo/versiontext.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// Its size is skipped to get the bare name that is looked up in kOptions.
const QString kOptionPrefix = QStringLiteral("--");
// --on-projection=recent: the ranges apply to the recent pace's projection.
const QString kRecentValue = QStringLiteral("recent");

// Above this many seconds the time-out in milliseconds no longer fits.
constexpr int kMaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

// Unknown is what the lookups return for no match. A long option that matches nothing ends parsing
// with an error, and a short one is only recognised when its letter is known.
enum class Option {
    Unknown, Check, Help, Version, Json, PasswordStdin, Domain, Login, Limit, Timeout, Ini,
    Prometheus, Warning, Critical, OnProjection, FailureState, History, Csv,
};

// One row of the option table: the long name without the leading "--", and the short letter if
// there is one.
struct OptionNames {
    QStringView name;
    char16_t letter; // the short option's letter; 0 when there is none
    Option option;
};

// The short letters are those monitoring plugins use for the same things.
constexpr OptionNames kOptions[] = {
    {u"check", 0, Option::Check},
    {u"help", u'h', Option::Help},
    {u"version", u'V', Option::Version},
    {u"json", 0, Option::Json},
    {u"password-stdin", 0, Option::PasswordStdin},
    {u"domain", 0, Option::Domain},
    {u"login", 0, Option::Login},
    {u"limit", 0, Option::Limit},
    {u"timeout", u't', Option::Timeout},
    {u"ini", 0, Option::Ini},
    {u"prometheus", 0, Option::Prometheus},
    {u"warning", u'w', Option::Warning},
    {u"critical", u'c', Option::Critical},
    {u"on-projection", 0, Option::OnProjection},
    {u"failure-state", 0, Option::FailureState},
    {u"history", 0, Option::History},
    {u"csv", 0, Option::Csv},
};

// What --history goes with: it reads a site's history and fetches nothing.
constexpr Option kHistoryOptions[] = {Option::History, Option::Ini, Option::Json, Option::Csv};

// Linear search with exact comparison, so case matters: "--Check" is an unknown option.
Option OptionNamed(QStringView name)
{
    for (const OptionNames &names : kOptions) {
        if (name == names.name)
            return names.option;
    }
    return Option::Unknown;
}

// Rows without a letter are skipped, so an argument whose second character is NUL cannot match
// them.
Option OptionLettered(QChar letter)
{
    for (const OptionNames &names : kOptions) {
        if (names.letter != 0 && letter == QChar(names.letter))
            return names.option;
    }
    return Option::Unknown;
}

// "-w", "-w80": a short option of the check, with its value attached or not.
bool StartsWithShortOption(const QString &argument)
{
    // "-" alone is too short, and "-platform" fails because no option has the letter p.
    return argument.size() >= 2 && argument[0] == u'-'
        && OptionLettered(argument[1]) != Option::Unknown;
}

// Takes its value only attached ("--on-projection=recent"): alone it
// stands for the straight-line projection, as it always did.
bool TakesOptionalValue(Option option)
{
    return option == Option::OnProjection;
}

// Without an attached value, each of these options consumes the next argument as its value.
bool TakesValue(Option option)
{
    return option == Option::Domain || option == Option::Login || option == Option::Limit
        || option == Option::Timeout || option == Option::Ini || option == Option::Prometheus
        || option == Option::Warning || option == Option::Critical
        || option == Option::FailureState;
}

// Only ASCII digits pass the loop, so "+5", " 5", "-1" and "5s" fail. An empty text passes the
// loop but fails toInt, and a digit string too long for an int fails toInt as well.
std::optional<int> TimeoutSeconds(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxTimeoutSeconds)
        return std::nullopt;
    return seconds;
}

// What the limit field would read as intended: digits, optionally "." and
// more digits, with blanks anywhere as the field skips them ("1 000"), or
// nothing at all (0, as an empty field). The field reads "abc", "nan",
// "0x10" or "1,5" as 0 or 1 without complaint, which on a command line
// would turn a typing error into a definite status.
bool IsPlainDecimalNumber(const QString &text)
{
    // Traces: "1 000" gives true; "1500.5" gives true; "." gives false (a point but no digit); ""
    // or " " gives true (read as 0); "1.5.2" gives false at the second point; "-1" gives false.
    bool digitSeen = false;
    bool pointSeen = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digitSeen = true;
        else if (c == u'.' && !pointSeen)
            pointSeen = true;
        else if (c != u' ')
            return false;
    }
    return digitSeen || !pointSeen;
}

// Stores one option; returns the reason when its value does not fit.
QString Apply(Option option, const QString &value, CheckOptions &options)
{
    // Flags are just set. Valued options overwrite earlier ones, so with "-w 70 -w 80" the last
    // one wins. An option whose value is rejected leaves its field as it was.
    switch (option) {
    case Option::Check: options.check = true; break;
    case Option::History: options.history = true; break;
    case Option::Csv: options.csv = true; break;
    case Option::Help: options.help = true; break;
    case Option::Version: options.version = true; break;
    case Option::Json: options.json = true; break;
    case Option::PasswordStdin: options.passwordStdin = true; break;
    case Option::Domain: options.domain = value; break;
    case Option::Login: options.login = value; break;
    case Option::Limit:
        // The text is stored unchanged, blanks included. It is checked here but turned into a
        // number only where the limit field is read.
        if (!IsPlainDecimalNumber(value)) {
            return QStringLiteral("--limit braucht eine Zahl von MB aus Ziffern, mit \".\" vor "
                                  "Nachkommastellen (etwa 1000, 1 000 oder 1500.5)");
        }
        options.limit = value;
        break;
    case Option::Timeout: {
        const std::optional<int> seconds = TimeoutSeconds(value);
        if (!seconds) {
            return QStringLiteral("--timeout braucht eine ganze Zahl von Sekunden zwischen 1 und %1")
                .arg(kMaxTimeoutSeconds);
        }
        options.timeoutSeconds = *seconds;
        break;
    }
    // Rejects "--ini=" and an empty next argument alike, since both give an empty value.
    case Option::Ini:
    case Option::Prometheus:
        if (value.isEmpty()) {
            return QStringLiteral("--%1 braucht einen Dateinamen")
                .arg(option == Option::Ini ? u"ini" : u"prometheus");
        }
        (option == Option::Ini ? options.iniFile : options.prometheusFile) = value;
        break;
    case Option::Warning:
    case Option::Critical: {
        // On failure the parser's own reason follows the option's two spellings, and no range is
        // stored.
        const ParsedThresholdRange parsed = ParseThresholdRange(value);
        if (!parsed.range) {
            return (option == Option::Warning ? QStringLiteral("-w/--warning ")
                                              : QStringLiteral("-c/--critical "))
                + parsed.error;
        }
        (option == Option::Warning ? options.levels.warning : options.levels.critical) =
            *parsed.range;
        break;
    }
    case Option::OnProjection:
        // An empty value comes from the bare option or from "--on-projection="; both mean the
        // straight-line projection.
        if (value.isEmpty())
            options.levels.appliedTo = CheckLevels::Figure::Projection;
        else if (value == kRecentValue)
            options.levels.appliedTo = CheckLevels::Figure::RecentProjection;
        else
            return QStringLiteral("--on-projection nimmt nur den Wert %1").arg(kRecentValue);
        break;
    case Option::FailureState: {
        // StatusNamed ignores case, so "critical" and "Critical" are both accepted.
        const std::optional<TrafficStatus> status = StatusNamed(value);
        if (!status)
            return QStringLiteral("--failure-state braucht OK, WARNING, CRITICAL oder UNKNOWN");
        options.failureStatus = *status;
        break;
    }
    case Option::Unknown:
        break;
    }
    return {};
}

bool OnlyTellsAboutProgram(const CheckOptions &options)
{
    return options.help || options.version;
}

// Why the options given do not go together; empty when they do.
QString Mismatch(const CheckOptions &options, const QList<Option> &given)
{
    // Checked in this order, so a command line with both --history and --check reports this
    // conflict before any other.
    if (options.history && options.check)
        return QStringLiteral("--check und --history gehen nicht zusammen");
    if (options.history) {
        // given also holds History itself, which is in kHistoryOptions. Any other option, --help
        // included, fails here: for example "--history --limit 5".
        for (const Option option : given) {
            if (std::find(std::begin(kHistoryOptions), std::end(kHistoryOptions), option)
                == std::end(kHistoryOptions))
                return QStringLiteral("Mit --history gelten nur --ini, --json und --csv");
        }
        if (options.json && options.csv)
            return QStringLiteral("--json und --csv gehen nicht zusammen");
        return {};
    }
    // Without --history, an empty argument list, or options without --check, --help or --version,
    // end at the second check here.
    if (options.csv)
        return QStringLiteral("--csv gilt nur mit --history");
    if (!options.check && !OnlyTellsAboutProgram(options))
        return QStringLiteral("Die Optionen gelten nur zusammen mit --check");
    return {};
}

} // namespace

// Any "--" argument counts, even an unknown one such as "--foo", so that parsing can report it.
// Short options count only as exactly two characters, so "-w80" or "-platform" alone keeps the
// window.
bool IsHeadlessCommandLine(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(kOptionPrefix)
            || (argument.size() == 2 && StartsWithShortOption(argument)))
            return true;
    }
    return false;
}

ParsedCheckArguments ParseCheckArguments(const QStringList &arguments)
{
    ParsedCheckArguments parsed;
    CheckOptions &options = parsed.options;
    // Known before any error, so that a script asking for JSON gets JSON
    // even when the rest of the command line is wrong.
    options.json = arguments.contains(QStringLiteral("--json"));
    QList<Option> given;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        Option option = Option::Unknown;
        QString spelled;                // the option as named in messages
        std::optional<QString> attached; // a value in the same argument
        if (argument.startsWith(kOptionPrefix)) {
            // Without "=", indexOf gives -1 and left(-1) returns the whole argument. For example,
            // "--limit=5" gives spelled "--limit", name "limit" and attached "5", while "--=x"
            // gives an empty name and so an unknown option.
            const qsizetype equals = argument.indexOf(u'=');
            spelled = argument.left(equals);
            option = OptionNamed(QStringView(spelled).mid(kOptionPrefix.size()));
            if (option == Option::Unknown) {
                parsed.error = QStringLiteral("Unbekannte Option: ") + spelled;
                return parsed;
            }
            if (equals >= 0)
                attached = argument.mid(equals + 1);
        } else if (StartsWithShortOption(argument)) {
            // "-w80" gives spelled "-w" and attached "80". With "-hx", the "x" is attached to an
            // option that takes no value, so parsing fails below.
            spelled = argument.left(2);
            option = OptionLettered(argument[1]);
            if (argument.size() > 2)
                attached = argument.mid(2);
        } else {
            // Not quoted: it may be a password typed in the wrong place.
            parsed.error = QStringLiteral("Unerwartetes Argument an Stelle %1: erlaubt sind nur "
                                          "Optionen")
                               .arg(index + 1);
            return parsed;
        }
        QString value;
        // An attached value counts even when it is empty, which is how "--on-projection=" reaches
        // Apply with an empty value.
        if (attached) {
            if (!TakesValue(option) && !TakesOptionalValue(option)) {
                parsed.error = QStringLiteral("Die Option %1 nimmt keinen Wert").arg(spelled);
                return parsed;
            }
            value = *attached;
        } else if (TakesValue(option)) {
            // The next argument is taken verbatim even if it looks like an option: in "--login
            // -w", the "-w" becomes the login.
            if (index + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("Die Option %1 braucht einen Wert").arg(spelled);
                return parsed;
            }
            value = arguments[++index];
        }
        parsed.error = Apply(option, value, options);
        if (!parsed.error.isEmpty())
            return parsed;
        // Options are collected in order, repeats included, for Mismatch to check against the
        // history rules.
        given.append(option);
    }
    parsed.error = Mismatch(options, given);
    return parsed;
}

QString CheckHelpText(const QString &programName)
{
    // The chained arg calls fill %1 with the program name, %2 with the default time-out, and %3 to
    // %5 from default-constructed CheckLevels and CheckOptions. Every occurrence of a placeholder
    // is replaced, so the help states the defaults the code actually uses.
    return QStringLiteral(
               "Aufruf: %1 --check [Optionen]\n"
               "\n"
               "Prüft den Traffic der Website wie \"Prüfen\" im Fenster, ohne Fenster und ohne\n"
               "Bildschirm, für cron und Überwachungssysteme (Nagios, Icinga, Prometheus).\n"
               "Ohne Optionen gelten die gespeicherten Einstellungen; jede Option ersetzt\n"
               "die gespeicherte Angabe.\n"
               "\n"
               "  --check               Traffic prüfen\n"
               "  --ini DATEI           Einstellungen aus dieser INI-Datei (und das Passwort\n"
               "                        aus ihrem Eintrag im Schlüsselbund) statt aus der\n"
               "                        des Programms, etwa für mehrere Websites\n"
               "  --domain HOST[:PORT]  Domain-Name (mit Port, wenn nicht 80)\n"
               "  --login NAME          Login\n"
               "  --password-stdin      Passwort aus der ersten Zeile der Standardeingabe\n"
               "  --limit MB            monatliches Limit in MB, etwa 1000 oder 1500.5\n"
               "                        (leer: 0)\n"
               "  -w, --warning BEREICH\n"
               "                        WARNING, wenn der Anteil am Limit in Prozent den\n"
               "                        Bereich verlässt (Vorgabe: %3, also über %3 %)\n"
               "  -c, --critical BEREICH\n"
               "                        CRITICAL ebenso (Vorgabe: %4, also über dem Limit)\n"
               "  --on-projection       die Bereiche auf die Hochrechnung zum Monatsende\n"
               "                        anwenden (ohne Hochrechnung: auf den jetzigen Stand)\n"
               "  --on-projection=recent\n"
               "                        ebenso, aber mit dem Tempo der letzten Tage laut\n"
               "                        Verlauf (ohne dieses: mit der Hochrechnung)\n"
               "  -t, --timeout SEKUNDEN\n"
               "                        höchstens so lange prüfen, wie langsam der Server\n"
               "                        auch sendet (Vorgabe: %2)\n"
               "  --failure-state STATUS\n"
               "                        Status, wenn der Server nicht oder nicht rechtzeitig\n"
               "                        antwortet oder die Seite nicht auszuwerten ist: OK,\n"
               "                        WARNING, CRITICAL oder UNKNOWN (Vorgabe: %5)\n"
               "  --json                ein JSON-Objekt statt Statuszeile und Liste\n"
               "  --prometheus DATEI    das Ergebnis als Textdatei für den node_exporter\n"
               "                        schreiben (neue Datei, dann umbenannt)\n"
               "  -h, --help            diese Hilfe zeigen\n"
               "  -V, --version         Version zeigen\n"
               "\n"
               "BEREICH: [@][Anfang:][Ende] in Prozent des Limits, Grenzen eingeschlossen;\n"
               "Alarm außerhalb von Anfang bis Ende, mit @ innerhalb. Ohne Anfang gilt 0,\n"
               "~ als Anfang ist minus unendlich, ohne Ende gilt unendlich. Beispiele:\n"
               "80 (über 80 %), 10: (unter 10 %), ~:80, 10:20, @10:20.\n"
               "\n"
               "Exit-Status: 0 OK, 1 WARNING, 2 CRITICAL (ohne -w und -c: über %3 % und\n"
               "über %4 % des Limits), 3 UNKNOWN (Einstellungen oder Aufruf fehlerhaft;\n"
               "Verbindung oder Daten fehlerhaft, wenn --failure-state nichts anderes sagt).\n"
               "\n"
               "Aufruf: %1 --history [--ini DATEI] [--json|--csv]\n"
               "\n"
               "Zeigt die gespeicherten Monate der Website und die Ablesungen des laufenden\n"
               "Monats aus dem Verlauf, ohne etwas abzurufen.\n")
        .arg(programName)
        .arg(CheckOptions::kDefaultTimeoutSeconds)
        .arg(CheckLevels().warning.text(), CheckLevels().critical.text(),
             StatusName(CheckOptions().failureStatus));
}

QString CheckVersionText()
{
    return kProgramTitle + VersionText(256);
}
