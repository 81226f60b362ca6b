#include "check/headlesscheck.h"

#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/prometheusfile.h"
#include "history/traffichistory.h"
#include "settings/appsettings.h"
#include "settings/fields.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/proxysettings.h"
#include "traffic/checkcycle.h"
#include "traffic/checkmessages.h"
#include "traffic/inetctrl.h"
#include "traffic/monthoutlook.h"
#include "traffic/transferproxy.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

// The password usually lives in the secret store, which a job without a
// desktop session (cron) cannot reach.
const QString kPasswordHint = QStringLiteral(
    "Das Passwort ist nicht gespeichert oder der Schlüsselbund ist nicht erreichbar "
    "(etwa unter cron); --password-stdin liest es aus der Standardeingabe.\n");

QString MissingFields(const CheckRequest &request)
{
    QStringList missing;
    if (request.domain.isEmpty())
        missing.append(kFieldCaptions[DomainField]);
    if (request.login.isEmpty())
        missing.append(kFieldCaptions[LoginField]);
    if (request.password.isEmpty())
        missing.append(kFieldCaptions[PasswordField]);
    return missing.join(QStringLiteral(", "));
}

// Takes each field from its option, or else from the stored settings, read
// only when needed so that a fully given command line touches neither the
// file nor the secret store.
class HeadlessFields {
public:
    HeadlessFields(FieldStore &store, QIODevice &err) : m_store(store), m_err(err) {}

    QString take(int field, const std::optional<QString> &option)
    {
        if (option)
            return *option;
        const FieldStore::LoadOutcome loaded = m_store.LoadField(field);
        if (!loaded.statusText.isEmpty())
            m_err.write((loaded.statusText + u'\n').toUtf8());
        return loaded.text;
    }

private:
    FieldStore &m_store;
    QIODevice &m_err;
};

// Why the file named by --ini cannot serve; empty when it can. It is
// never created: a typing error must not become an empty site.
QString IniFileProblem(const QString &path)
{
    const QString file = QStringLiteral("Die Einstellungsdatei von --ini ");
    const QFileInfo info(path);
    if (!info.exists())
        return file + QStringLiteral("fehlt");
    if (!info.isFile())
        return file + QStringLiteral("ist keine Datei");
    if (QFile readable(path); !readable.open(QIODevice::ReadOnly))
        return file + QStringLiteral("kann nicht gelesen werden");
    return {};
}

// Where a check that ran out of time was waiting.
QString StageText(InetCtrl::Stage stage)
{
    switch (stage) {
    case InetCtrl::Stage::Connecting:
        return QStringLiteral("beim Verbindungsaufbau");
    case InetCtrl::Stage::Waiting:
        return QStringLiteral("beim Warten auf die Antwort");
    case InetCtrl::Stage::Receiving:
        return QStringLiteral("beim Empfang der Daten");
    case InetCtrl::Stage::Idle:
        break;
    }
    // The transfer has ended and its result is still on its way.
    return QStringLiteral("beim Auswerten der Daten");
}

} // namespace

HeadlessCheck::HeadlessCheck(SecretStore &secrets, const Clock &clock, const QString &iniPath,
                             const AppSettings &settings, QIODevice &in, QIODevice &out,
                             QIODevice &err, TrafficHistory &history)
    : m_secrets(secrets)
    , m_clock(clock)
    , m_iniPath(iniPath)
    , m_settings(settings)
    , m_in(in)
    , m_out(out)
    , m_err(err)
    , m_history(history)
{
}

int HeadlessCheck::run(const CheckOptions &options)
{
    Outcome outcome = check(options);
    if (options.prometheusFile) {
        const QString notWritten = WritePrometheusFile(*options.prometheusFile, outcome.site,
                                                       outcome.statistics, outcome.outlook,
                                                       m_clock.now());
        if (!notWritten.isEmpty())
            outcome = failed(outcome.site, notWritten);
    }
    if (!outcome.statistics.ok) {
        m_out.write(UnknownReport(outcome.reason, options.json));
        return int(TrafficStatus::Unknown);
    }
    const StatisticsResult &statistics = outcome.statistics;
    m_out.write(options.json ? JsonReport(statistics, outcome.outlook, options.levels)
                             : TextReport(statistics, outcome.outlook, options.levels));
    return int(StatusOf(statistics, outcome.outlook, options.levels));
}

HeadlessCheck::Outcome HeadlessCheck::check(const CheckOptions &options)
{
    const QString iniPath =
        options.iniFile ? QFileInfo(*options.iniFile).absoluteFilePath() : m_iniPath;
    if (options.iniFile) {
        const QString unusable = IniFileProblem(iniPath);
        if (!unusable.isEmpty())
            return failed(options.domain.value_or(QString()), unusable);
    }
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath);
    HeadlessFields fields(store, m_err);
    CheckRequest request;
    request.domain = fields.take(DomainField, options.domain);
    request.limitField = fields.take(LimitField, options.limit);
    request.login = fields.take(LoginField, options.login);
    std::optional<QString> passwordOption;
    if (options.passwordStdin) {
        const PasswordLine line = passwordFromInput();
        if (!line.error.isEmpty())
            return failed(request.domain, line.error);
        passwordOption = line.password;
    }
    request.password = fields.take(PasswordField, passwordOption);

    if (!CheckCycle::SettingsComplete(request)) {
        if (request.password.isEmpty() && !options.passwordStdin)
            m_err.write(kPasswordHint.toUtf8());
        return failed(request.domain, QStringLiteral("Einstellungen unvollständig (es fehlt: %1)")
                                          .arg(MissingFields(request)));
    }

    InetCtrl inet;
    // The limit on the whole run below is the tighter one; two limits of
    // the same length would race for which reason is reported.
    inet.setRequestTimeout(0);
    applyStoredProxy(inet);
    // The report always names the limit; there is no box to show once.
    bool limitWarningShown = false;
    CheckCycle cycle(inet, limitWarningShown);
    CheckResult result;
    QEventLoop loop;
    QObject::connect(&cycle, &CheckCycle::finished, &loop, [&](const CheckResult &finished) {
        result = finished;
        loop.quit();
    });
    // Monitoring systems give a plugin a fixed time, so --timeout bounds
    // the whole check: a server that trickles a byte now and then must not
    // keep it running.
    QTimer wholeRun;
    wholeRun.setSingleShot(true);
    wholeRun.setTimerType(Qt::PreciseTimer);
    QString timedOut;
    QObject::connect(&wholeRun, &QTimer::timeout, &loop, [&] {
        timedOut = QStringLiteral("Zeitlimit von %1 s überschritten (%2)")
                       .arg(options.timeoutSeconds)
                       .arg(StageText(inet.TransferStage()));
        cycle.CancelTransfer();
        loop.quit();
    });
    wholeRun.start(std::chrono::seconds(options.timeoutSeconds));
    cycle.StartTrafficRequest(request);
    loop.exec();
    if (!timedOut.isEmpty())
        return failed(request.domain, timedOut);

    if (!result.ok()) {
        m_err.write((FailureMessageText().replace(u'\r', u'\n') + u'\n').toUtf8());
        QString reason = kStatusFailed;
        // The transfer's own texts never carry the password or the URL.
        if (result.errorCode != 0)
            reason += QStringLiteral(" (%1: %2)").arg(result.errorCode).arg(result.errorText);
        return failed(request.domain, reason);
    }
    const QDateTime now = m_clock.now();
    MonthOutlook outlook = OutlookOf(result.statistics, now);
    if (const QString notRecorded = RecordCheck(m_history, HistorySite::of(request.domain, iniPath),
                                                result.statistics, now, outlook);
        !notRecorded.isEmpty())
        m_err.write((notRecorded + u'\n').toUtf8());
    return {request.domain, result.statistics, outlook, {}};
}

// The transfer goes the way the window's would: through the stored proxy
// while "Benutze Proxy" (which needs "Benutze LAN") is on, else by the
// system's proxy configuration.
void HeadlessCheck::applyStoredProxy(InetCtrl &inet) const
{
    ProxyEntry proxy;
    LoadProxySettings(proxy, m_settings);
    inet.setProxy(TransferProxy(StoredProxyInUse(m_settings), proxy.name, proxy.port));
}

// The first line of the input without its line end, so that both
// "echo secret |" and a password file with a final line break work. Only
// kMaxPasswordBytes and a CR LF are ever read. The transfer sends the
// password as UTF-8, so a line that is valid UTF-8 goes out byte for byte;
// any other line is refused rather than sent as something else. So is a
// NUL, which would cut the password short in many a program.
HeadlessCheck::PasswordLine HeadlessCheck::passwordFromInput()
{
    // Room for the longest password, CR LF and the NUL that readLine adds.
    QByteArray line(kMaxPasswordBytes + 3, '\0');
    line.truncate(std::max<qint64>(0, m_in.readLine(line.data(), line.size())));
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString refused = QStringLiteral("Die Passwortzeile der Standardeingabe ");
    if (line.size() > kMaxPasswordBytes)
        return {{}, refused + QStringLiteral("ist länger als %1 Bytes").arg(kMaxPasswordBytes)};
    if (line.contains('\0'))
        return {{}, refused + QStringLiteral("enthält ein Nullzeichen")};
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString password = utf8.decode(line);
    if (utf8.hasError())
        return {{}, refused + QStringLiteral("ist kein gültiges UTF-8")};
    return {password, {}};
}

HeadlessCheck::Outcome HeadlessCheck::failed(const QString &site, const QString &reason)
{
    return {site, {}, {}, reason};
}
