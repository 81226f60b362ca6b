#include "check/headlesscheck.h"

#include "check/capturedmessageboxes.h"
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/headlesshost.h"
#include "common/appstate.h"
#include "settings/appsettings.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/proxysettings.h"
#include "settings/settingvalue.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"
#include "traffic/transferproxy.h"

#include <QEventLoop>
#include <QIODevice>
#include <QStringList>

namespace {

enum Field { DomainField = 0, LimitField = 1, LoginField = 2, PasswordField = 3 };

// The captions of the window's fields, to name what is missing.
const QString kFieldCaptions[] = {
    QStringLiteral("Domain-Name"), QStringLiteral("Limit in MB"), QStringLiteral("Login"),
    QStringLiteral("Passwort"),
};

// The password usually lives in the secret store, which a job without a
// desktop session (cron) cannot reach.
const QString kPasswordHint = QStringLiteral(
    "Das Passwort ist nicht gespeichert oder der Schlüsselbund ist nicht erreichbar "
    "(etwa unter cron); --password-stdin liest es aus der Standardeingabe.\n");

const QString kNotEvaluable = QStringLiteral("Daten können nicht ausgewertet werden");

QString MissingFields(const HeadlessHost &host)
{
    QStringList missing;
    for (const int field : {DomainField, LoginField, PasswordField}) {
        if (host.fieldText(field).isEmpty())
            missing.append(kFieldCaptions[field]);
    }
    return missing.join(QStringLiteral(", "));
}

// Fills the host's fields from the options, and each field without an
// option from the stored settings, read only when needed so that a fully
// given command line touches neither the file nor the secret store.
class HeadlessFields {
public:
    HeadlessFields(FieldStore &store, QIODevice &err, HeadlessHost &host)
        : m_store(store), m_err(err), m_host(host) {}

    void set(int field, const std::optional<QString> &option)
    {
        if (option) {
            m_host.setFieldText(field, *option);
            return;
        }
        const FieldStore::LoadOutcome loaded = m_store.LoadField(field);
        if (!loaded.statusText.isEmpty())
            m_err.write((loaded.statusText + u'\n').toUtf8());
        m_host.setFieldText(field, loaded.text);
    }

private:
    FieldStore &m_store;
    QIODevice &m_err;
    HeadlessHost &m_host;
};

} // namespace

HeadlessCheck::HeadlessCheck(SecretStore &secrets, const Clock &clock, const QString &iniPath,
                             const AppSettings &settings, QIODevice &in, QIODevice &out,
                             QIODevice &err)
    : m_secrets(secrets)
    , m_clock(clock)
    , m_iniPath(iniPath)
    , m_settings(settings)
    , m_in(in)
    , m_out(out)
    , m_err(err)
{
}

int HeadlessCheck::run(const CheckOptions &options)
{
    HeadlessHost host;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, m_iniPath);
    HeadlessFields fields(store, m_err, host);
    fields.set(DomainField, options.domain);
    fields.set(LimitField, options.limit);
    fields.set(LoginField, options.login);
    fields.set(PasswordField,
               options.passwordStdin ? std::optional<QString>(passwordFromInput()) : std::nullopt);

    AppState state;
    CapturedMessageBoxes boxes;
    InetCtrl inet;
    inet.setRequestTimeout(options.timeoutSeconds * 1000);
    applyStoredProxy(state, inet);
    CheckCycle cycle(state, host, boxes, inet);
    if (!cycle.SettingsComplete()) {
        if (host.fieldText(PasswordField).isEmpty() && !options.passwordStdin)
            m_err.write(kPasswordHint.toUtf8());
        return reportUnknown(QStringLiteral("Einstellungen unvollständig (es fehlt: %1)")
                                 .arg(MissingFields(host)),
                             options.json);
    }

    QEventLoop loop;
    int endState = 0;
    // Connected after the cycle's own handler, so this runs once the cycle
    // has evaluated what the transfer delivered (or its error).
    QObject::connect(&inet, &InetCtrl::StateChanged, &loop, [&](int transferState) {
        if (transferState != InetCtrl::StateError && transferState != InetCtrl::StateComplete)
            return;
        endState = transferState;
        loop.quit();
    });
    cycle.StartTrafficRequest();
    loop.exec();

    if (!host.chart()) {
        for (const QString &text : boxes.texts())
            m_err.write((QString(text).replace(u'\r', u'\n') + u'\n').toUtf8());
        QString reason = host.statusText().isEmpty() ? kNotEvaluable : host.statusText();
        // The transfer's own texts never carry the password or the URL.
        if (endState == InetCtrl::StateError)
            reason += QStringLiteral(" (%1: %2)").arg(inet.ResponseCode()).arg(inet.ResponseInfo());
        return reportUnknown(reason, options.json);
    }
    const StatisticsResult &result = *host.chart();
    m_out.write(options.json ? JsonReport(result) : TextReport(result, host.listing()));
    return int(StatusOf(result));
}

// The transfer goes the way the window's would: through the stored proxy
// while "Benutze Proxy" (which needs "Benutze LAN") is on, else by the
// system's proxy configuration.
void HeadlessCheck::applyStoredProxy(AppState &state, InetCtrl &inet) const
{
    LoadProxySettings(state, m_settings);
    const bool useProxy =
        OptionBoxValue(m_settings.GetAppSetting(QStringLiteral("UseProxy"), 0)) == 1
        && OptionBoxValue(m_settings.GetAppSetting(QStringLiteral("LAN"), 0)) == 1;
    inet.setProxy(TransferProxy(useProxy, state.ProxyName, state.ProxyPort));
}

// The first line of the input without its line end, so that both
// "echo secret |" and a password file with a final line break work.
QString HeadlessCheck::passwordFromInput()
{
    QByteArray line = m_in.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

int HeadlessCheck::reportUnknown(const QString &reason, bool json)
{
    m_out.write(UnknownReport(reason, json));
    return int(TrafficStatus::Unknown);
}
