#include "check/headlesscheck.h"

#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/prometheusfile.h"
#include "history/traffichistory.h"
#include "settings/appsettings.h"
#include "settings/fields.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/passwordrules.h"
#include "settings/proxysettings.h"
#include "traffic/checkcycle.h"
#include "traffic/checkmessages.h"
#include "traffic/inetctrl.h"
#include "traffic/monthoutlook.h"
#include "traffic/numbers.h"
#include "traffic/transferproxy.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QIODevice>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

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
    HeadlessFields(IniStore &ini, FieldStore &store, QIODevice &err)
        : m_ini(ini), m_store(store), m_err(err)
    {
    }

    QString take(int field, const std::optional<QString> &option)
    {
        if (option)
            return *option;
        return said(m_store.LoadField(field));
    }

    struct Password {
        QString text;
        bool locked = false; // the keyring is locked, and no copy is in the file
    };

    // Waits for the store as long as the window waits for a save; nobody
    // is there to answer an unlock prompt, so none is asked for.
    Password storedPassword()
    {
        struct Answer {
            std::optional<FieldStore::LoadOutcome> loaded;
            SecretStore::Result result = SecretStore::Result::NoAnswer;
            QPointer<QEventLoop> loop;
        };
        auto answer = std::make_shared<Answer>();
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(FieldStore::kStoreTimeout, &loop, &QEventLoop::quit);
        m_store.ReadPassword([answer](const FieldStore::LoadOutcome &loaded,
                                      SecretStore::Result result) {
            answer->loaded = loaded;
            answer->result = result;
            if (answer->loop)
                answer->loop->quit();
        });
        loop.exec();
        const FieldStore::LoadOutcome loaded = answer->loaded.value_or(FieldStore::LoadOutcome{});
        return {said(loaded), answer->result == SecretStore::Result::Locked && loaded.text.isEmpty()};
    }

private:
    QString said(const FieldStore::LoadOutcome &loaded)
    {
        reportUnusableFile();
        if (!loaded.statusText.isEmpty())
            m_err.write((loaded.statusText + u'\n').toUtf8());
        return loaded.text;
    }

    // A file left alone reads as empty; "incomplete settings" alone would
    // not say why.
    void reportUnusableFile()
    {
        if (std::exchange(m_fileLookedAt, true))
            return;
        const IniStore::FileState state = m_ini.IniFileState(m_store.IniPath());
        if (!IniStore::LeftAlone(state))
            return;
        m_err.write((kIniFileUnusedText.toString().arg(IniStore::FileStateText(state),
                                                        m_store.IniPath())
                     + u'\n')
                        .toUtf8());
    }

    IniStore &m_ini;
    FieldStore &m_store;
    QIODevice &m_err;
    bool m_fileLookedAt = false;
};

// Why the file named by --ini cannot serve; empty when it can. It is
// never created: a typing error must not become an empty site.
QString IniFileProblem(IniStore &ini, const QString &path)
{
    const IniStore::FileState state = ini.IniFileState(path);
    if (state == IniStore::FileState::Read)
        return {};
    return QStringLiteral("Die Einstellungsdatei von --ini ") + IniStore::FileStateText(state);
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
        const TrafficStatus status =
            outcome.siteFailed ? options.failureStatus : TrafficStatus::Unknown;
        m_out.write(FailureReport(status, outcome.reason, options.json));
        return int(status);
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
    IniStore ini;
    if (options.iniFile) {
        const QString unusable = IniFileProblem(ini, iniPath);
        if (!unusable.isEmpty())
            return failed(options.domain.value_or(QString()), unusable);
    }
    FieldStore store(ini, m_secrets, m_clock, iniPath);
    QObject::connect(&store, &FieldStore::statusChanged, &store,
                     [this](const QString &text) { m_err.write((text + u'\n').toUtf8()); });
    HeadlessFields fields(ini, store, m_err);
    CheckRequest request;
    request.domain = fields.take(DomainField, options.domain);
    request.limitField = fields.take(LimitField, options.limit);
    request.login = fields.take(LoginField, options.login);
    if (options.passwordStdin) {
        const PasswordLine line = passwordFromInput();
        if (!line.error.isEmpty())
            return failed(request.domain, line.error);
        request.password = line.password;
    } else {
        const HeadlessFields::Password stored = fields.storedPassword();
        if (stored.locked)
            return failed(request.domain, QStringLiteral("Schlüsselbund gesperrt"));
        request.password = stored.text;
    }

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
        return siteFailed(request.domain, timedOut);

    if (!result.ok()) {
        m_err.write((FailureMessageText().replace(u'\r', u'\n') + u'\n').toUtf8());
        QString reason = kStatusFailed;
        // The transfer's own texts never carry the password or the URL.
        if (result.errorCode != 0)
            reason += QStringLiteral(" (%1: %2)").arg(result.errorCode).arg(result.errorText);
        return siteFailed(request.domain, reason);
    }
    // No range can judge a figure below zero: the page is wrong, whatever
    // the ranges would say.
    if (result.statistics.currentTraffic < 0) {
        return failed(request.domain,
                      QStringLiteral("Der Traffic des laufenden Monats ist negativ (%1 MB) und "
                                     "kann nicht bewertet werden")
                          .arg(NumberText(result.statistics.currentTraffic)));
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
// any other line is refused rather than sent as something else.
HeadlessCheck::PasswordLine HeadlessCheck::passwordFromInput()
{
    // Room for the longest password, CR LF and the NUL that readLine adds.
    QByteArray line(kMaxPasswordBytes + 3, '\0');
    line.truncate(std::max<qint64>(0, m_in.readLine(line.data(), line.size())));
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const CheckedPassword checked = CheckPassword(line);
    line.fill('\0');
    if (checked.problem)
        return {{}, QStringLiteral("Die Passwortzeile der Standardeingabe ")
                        + PasswordProblemText(*checked.problem)};
    return {checked.password, {}};
}

HeadlessCheck::Outcome HeadlessCheck::failed(const QString &site, const QString &reason)
{
    return {site, {}, {}, reason};
}

HeadlessCheck::Outcome HeadlessCheck::siteFailed(const QString &site, const QString &reason)
{
    Outcome outcome = failed(site, reason);
    outcome.siteFailed = true;
    return outcome;
}
