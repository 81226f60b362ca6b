#include "desktop/connection.h"

#include "common/appstate.h"
#include "common/messageboxes.h"
#include "desktop/connectionapi.h"

namespace {

const QString kDefaultConnectionName = QStringLiteral("Standard-Verbindung");
const QString kLanPrefix = QStringLiteral("LAN-");

QByteArray blankNameBuffer()
{
    return QByteArray(ConnectionApi::kNameBufferSize, ' ');
}

} // namespace

// The calls are made for their side effect of resolving the functions; their
// answers do not matter here.
int CheckInternetApi(ConnectionApi &api)
{
    api.InternetGetConnectedState();
    if (!api.libraryAvailable())
        return 0;
    QByteArray nameBuffer = blankNameBuffer();
    api.InternetGetConnectedStateEx(nameBuffer);
    if (!api.hasConnectedStateEx())
        return 4;
    return 5;
}

QString ActiveConnectionName(ConnectionApi &api, int InternetApiLevel, bool lanConnectionsCount)
{
    if (InternetApiLevel == 4)
        return api.InternetGetConnectedState() ? kDefaultConnectionName : QString();

    QByteArray nameBuffer = blankNameBuffer();
    if (!api.InternetGetConnectedStateEx(nameBuffer))
        return QString();
    const QString name = QString::fromLocal8Bit(nameBuffer);
    if (name.startsWith(kLanPrefix, Qt::CaseInsensitive) && !lanConnectionsCount)
        return QString();
    return CutAtNul(name);
}

QString CutAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString InternetApiMissingText()
{
    return QStringLiteral("Ihr System ist nicht aktuell genug:") + QStringLiteral("\r\r")
        + QStringLiteral("Sie müssen zumindest den Internet Explorer V4.0 installiert haben!");
}

bool InternetFunctionsPresent(AppState &state, ConnectionApi &api, MessageBoxes &boxes)
{
    state.InternetApiLevel = CheckInternetApi(api);
    if (state.InternetApiLevel != 0)
        return true;
    boxes.inform(InternetApiMissingText(), MessageBoxes::Icon::Error);
    return false;
}
