#include "check/checkoptions.h"

#include "common/messageboxes.h"
#include "mainwindow/versiontext.h"

#include <limits>

namespace {

const QString kOptionPrefix = QStringLiteral("--");

// Above this many seconds the time-out in milliseconds no longer fits.
constexpr int kMaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

enum class Option { Unknown, Check, Help, Version, Json, PasswordStdin, Domain, Login, Limit, Timeout };

Option OptionNamed(QStringView name)
{
    static const std::pair<QStringView, Option> options[] = {
        {u"check", Option::Check},       {u"help", Option::Help},
        {u"version", Option::Version},   {u"json", Option::Json},
        {u"password-stdin", Option::PasswordStdin},
        {u"domain", Option::Domain},     {u"login", Option::Login},
        {u"limit", Option::Limit},       {u"timeout", Option::Timeout},
    };
    for (const auto &[optionName, option] : options) {
        if (name == optionName)
            return option;
    }
    return Option::Unknown;
}

bool TakesValue(Option option)
{
    return option == Option::Domain || option == Option::Login || option == Option::Limit
        || option == Option::Timeout;
}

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
    switch (option) {
    case Option::Check: options.check = true; break;
    case Option::Help: options.help = true; break;
    case Option::Version: options.version = true; break;
    case Option::Json: options.json = true; break;
    case Option::PasswordStdin: options.passwordStdin = true; break;
    case Option::Domain: options.domain = value; break;
    case Option::Login: options.login = value; break;
    case Option::Limit:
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
    case Option::Unknown:
        break;
    }
    return {};
}

bool OnlyTellsAboutProgram(const CheckOptions &options)
{
    return options.help || options.version;
}

} // namespace

bool IsHeadlessCommandLine(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(kOptionPrefix))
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
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (!argument.startsWith(kOptionPrefix)) {
            parsed.error = QStringLiteral("Unerwartetes Argument an Stelle %1: erlaubt sind nur "
                                          "Optionen")
                               .arg(index + 1);
            return parsed;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const Option option = OptionNamed(name);
        if (option == Option::Unknown) {
            parsed.error = QStringLiteral("Unbekannte Option: --") + name;
            return parsed;
        }
        QString value;
        if (equals >= 0) {
            if (!TakesValue(option)) {
                parsed.error = QStringLiteral("Die Option --%1 nimmt keinen Wert").arg(name);
                return parsed;
            }
            value = argument.mid(equals + 1);
        } else if (TakesValue(option)) {
            if (index + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("Die Option --%1 braucht einen Wert").arg(name);
                return parsed;
            }
            value = arguments[++index];
        }
        parsed.error = Apply(option, value, options);
        if (!parsed.error.isEmpty())
            return parsed;
    }
    if (!options.check && !OnlyTellsAboutProgram(options))
        parsed.error = QStringLiteral("Die Optionen gelten nur zusammen mit --check");
    return parsed;
}

QString CheckHelpText(const QString &programName)
{
    return QStringLiteral(
               "Aufruf: %1 --check [Optionen]\n"
               "\n"
               "Prüft den Traffic der Website wie \"Prüfen\" im Fenster, ohne Fenster und ohne\n"
               "Bildschirm, für cron und Überwachungssysteme (Nagios, Icinga).\n"
               "Ohne Optionen gelten die gespeicherten Einstellungen; jede Option ersetzt\n"
               "die gespeicherte Angabe.\n"
               "\n"
               "  --check               Traffic prüfen\n"
               "  --domain HOST[:PORT]  Domain-Name (mit Port, wenn nicht 80)\n"
               "  --login NAME          Login\n"
               "  --password-stdin      Passwort aus der ersten Zeile der Standardeingabe\n"
               "  --limit MB            monatliches Limit in MB, etwa 1000 oder 1500.5\n"
               "                        (leer: 0)\n"
               "  --timeout SEKUNDEN    höchstens so lange prüfen, wie langsam der Server\n"
               "                        auch sendet (Vorgabe: %2)\n"
               "  --json                ein JSON-Objekt statt Statuszeile und Liste\n"
               "  --help                diese Hilfe zeigen\n"
               "  --version             Version zeigen\n"
               "\n"
               "Exit-Status: 0 OK (höchstens 90 % des Limits), 1 WARNING (über 90 %),\n"
               "2 CRITICAL (über 100 %), 3 UNKNOWN (Einstellungen, Aufruf, Verbindung\n"
               "oder Daten fehlerhaft).\n")
        .arg(programName)
        .arg(CheckOptions::kDefaultTimeoutSeconds);
}

QString CheckVersionText()
{
    return kProgramTitle + VersionText(256);
}
