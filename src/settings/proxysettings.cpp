/*
 * Reads, edits and stores the user's proxy entry and decides whether it applies. EditProxySettings
 * loops over an input box prefilled with the current entry and parses each answer with
 * ParseProxyEntry. It saves both keys only for a valid entry. LoadProxySettings and
 * StoredProxyInUse read the same per-user settings back.
 */
#include "settings/proxysettings.h"

#include "common/blanks.h"
#include "common/messageboxes.h"
#include "common/tristatebox.h"
#include "settings/appsettings.h"
#include "settings/settingvalue.h"
#include "traffic/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kPrompt = QStringLiteral(
    "Hier können Sie die Proxy-Einstellungen vornehmen. Geben Sie den Namen (oder die IP) des "
    "Proxys sowie den zu verwendenden Port durch einen Doppelpunkt getrennt ein. (Beispiel: "
    "MeinProxy:8080 oder 192.168.0.1:1180).");
const QString kRetryQuestion =
    QStringLiteral("Ihre Eingabe war leider fehlerhaft. Möchten Sie es nochmal versuchen?");
const QString kDefaultProxyName = QStringLiteral("MeinProxy");
constexpr qint32 kDefaultProxyPort = 8080;

// Prefills the box in the same "name:port" form the parser expects, e.g. "MeinProxy:8080".
QString defaultAnswer(const ProxyEntry &proxy)
{
    return proxy.name + u':' + QString::number(proxy.port);
}

} // namespace

std::optional<ProxyEntry> ParseProxyEntry(const QString &answer)
{
    const QString entry = WithoutSurroundingBlanks(answer);
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    // Compared as a double before any conversion: a number too large for an
    // integer is refused here instead of being converted.
    const double port = std::trunc(LeadingNumber(entry.mid(colon + 1)));
    if (port < kMinProxyPort || port > kMaxProxyPort)
        return std::nullopt;
    // The name keeps any blanks next to the colon; only the blanks around the whole answer were
    // removed.
    return ProxyEntry{entry.left(colon), qint32(port)};
}

void LoadProxySettings(ProxyEntry &Proxy, const AppSettings &settings)
{
    Proxy.name = settings.GetAppSetting(kProxyNameKey, kDefaultProxyName);
    Proxy.port = StoredNumber(settings.GetAppSetting(kProxyPortKey, kDefaultProxyPort));
}

void EditProxySettings(ProxyEntry &Proxy, MessageBoxes &boxes, AppSettings &settings)
{
    const QString title = kProgramTitle + QStringLiteral(": Proxy-Einstellungen");
    for (;;) {
        const QString answer = boxes.inputBox(kPrompt, title, defaultAnswer(Proxy));
        // A blank or cancelled answer leaves Proxy and the settings unchanged.
        if (WithoutSurroundingBlanks(answer).isEmpty())
            return;
        if (const std::optional<ProxyEntry> entry = ParseProxyEntry(answer)) {
            // Proxy changes only after a successful parse, so a rejected answer keeps the previous
            // value as the next box's default.
            Proxy = *entry;
            settings.SaveAppSetting(kProxyNameKey, Proxy.name);
            settings.SaveAppSetting(kProxyPortKey, Proxy.port);
            return;
        }
        const MessageBoxes::Answer retry =
            boxes.show(kRetryQuestion, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::YesNo,
                       MessageBoxes::Answer::Yes);
        if (retry != MessageBoxes::Answer::Yes)
            return;
    }
}

bool ProxyInUse(int useProxyValue, int lanValue)
{
    return useProxyValue == TriStateBox::Checked && lanValue == TriStateBox::Checked;
}

bool StoredProxyInUse(const AppSettings &settings)
{
    // A missing setting counts as unchecked, so no entered proxy is used until both boxes were
    // stored checked.
    return ProxyInUse(OptionBoxValue(settings.GetAppSetting(kUseProxyKey, TriStateBox::Unchecked)),
                      OptionBoxValue(settings.GetAppSetting(kLanKey, TriStateBox::Unchecked)));
}
