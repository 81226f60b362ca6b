#include "traffic/inetctrl.h"

#include <QAuthenticator>
#include <algorithm>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace {

// Uses the system's proxy settings without changing Qt's process-wide default.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

constexpr int kMaxHostNameLength = 253;
constexpr int kMaxLabelLength = 63;

bool isHostLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > kMaxLabelLength)
        return false;
    if (label.front() == u'-' || label.back() == u'-')
        return false;
    for (QChar c : label) {
        if (c != u'-' && !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// Host names (letters, digits and inner hyphens in dot-separated labels;
// international names included) and dotted IPv4 addresses.
bool isHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > kMaxHostNameLength)
        return false;
    const auto labels = QStringView(host).split(u'.');
    return std::all_of(labels.begin(), labels.end(), isHostLabel);
}

bool isIPv6Address(const QString &text)
{
    if (text.contains(u'%')) // a scope id names a local interface, not a site
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

std::optional<int> portNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// A proxy that names no host is fine; one that does must name a real one,
// so that a broken entry cannot turn into a lookup of something else.
bool isUsableProxy(const QNetworkProxy &proxy)
{
    switch (proxy.type()) {
    case QNetworkProxy::DefaultProxy:
    case QNetworkProxy::NoProxy:
        return true;
    default:
        return proxy.port() != 0
            && (isHostName(proxy.hostName()) || isIPv6Address(proxy.hostName()));
    }
}

// Through an HTTP proxy the only connection we open is the one to the proxy,
// which resolves and reaches the site itself (and answers with an HTTP error
// when it cannot), so a failed lookup or connection is the proxy's.
bool isHttpProxy(const QNetworkProxy &proxy)
{
    return proxy.type() == QNetworkProxy::HttpProxy
        || proxy.type() == QNetworkProxy::HttpCachingProxy;
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : InetCtrl::kRemotePort);
}

// The statuses that Qt follows as redirects.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

QString httpStatusInfo(int status)
{
    return QStringLiteral("Der Server antwortet mit dem HTTP-Status %1").arg(status);
}

} // namespace

InetCtrl::InetCtrl(QObject *parent)
    : QObject(parent)
    , m_proxy(QNetworkProxy::DefaultProxy)
{
}

// Made with the first request: the manager costs start-up time and memory,
// and a program that rests in the tray may never check.
QNetworkAccessManager &InetCtrl::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
                &InetCtrl::onAuthenticationRequired);
        applyProxy();
    }
    return *m_manager;
}

InetCtrl::~InetCtrl()
{
    releaseReply();
}

std::optional<QUrl> InetCtrl::StatisticsUrl(const QString &domainField)
{
    QString host;
    QStringView portText;
    bool hasPort = false;
    if (domainField.startsWith(u'[')) {
        const qsizetype close = domainField.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = domainField.mid(1, close - 1);
        const QStringView rest = QStringView(domainField).mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
            hasPort = true;
        }
        if (!isIPv6Address(host))
            return std::nullopt;
    } else {
        const qsizetype colon = domainField.indexOf(u':');
        host = colon < 0 ? domainField : domainField.left(colon);
        if (colon >= 0) {
            portText = QStringView(domainField).mid(colon + 1);
            hasPort = true;
        }
        if (!isHostName(host))
            return std::nullopt;
    }
    const std::optional<int> port = hasPort ? portNumber(portText) : std::optional<int>(kRemotePort);
    if (!port)
        return std::nullopt;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (*port != kRemotePort)
        url.setPort(*port);
    url.setPath(kStatisticsPath);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool InetCtrl::IsCredentialOrigin(const QUrl &origin, const QUrl &target)
{
    if (origin.host().compare(target.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString originScheme = origin.scheme().toLower();
    const QString targetScheme = target.scheme().toLower();
    if (originScheme == targetScheme)
        return defaultPort(origin) == defaultPort(target);
    return originScheme == QLatin1String("http") && targetScheme == QLatin1String("https")
        && defaultPort(origin) == kRemotePort && defaultPort(target) == 443;
}

void InetCtrl::Execute(const QString &domainField, const QString &login, const QString &password)
{
    releaseReply();
    ++m_generation;
    m_body.reset();
    m_received.clear();
    m_readPosition = 0;
    m_responseCode = NoError;
    m_responseInfo.clear();
    m_challengeAnswered = false;
    m_executing = true;

    const std::optional<QUrl> url = StatisticsUrl(domainField);
    if (!url) {
        finishWithError(InvalidDomainError,
                        QStringLiteral("Der Domain-Name ist weder ein Host-Name noch eine "
                                       "IP-Adresse, jeweils mit oder ohne :Port"));
        return;
    }
    if (!isUsableProxy(m_proxy)) {
        finishWithError(ProxyError,
                        QStringLiteral("Der Proxy-Name ist weder ein Host-Name noch eine "
                                       "IP-Adresse, oder der Proxy-Port fehlt"));
        return;
    }
    m_origin = *url;
    m_redirects = 0;
    m_login = login;
    m_password = password;

    // Credentials and connections of an earlier check must not be reused:
    // the user may have changed login or password since.
    manager().clearAccessCache();
    startHop(*url);
}

void InetCtrl::startHop(const QUrl &url)
{
    m_currentUrl = url;
    m_challengeAnswered = false;
    m_received.clear();

    // Built afresh for every hop: a hand-made header would otherwise travel
    // along with Qt's own redirects, wherever they lead.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (IsCredentialOrigin(m_origin, url)) {
        // UTF-8, as browsers and curl send it; Qt would only offer Latin-1.
        request.setRawHeader("Authorization",
                             "Basic " + (m_login.toUtf8() + ':' + m_password.toUtf8()).toBase64());
    }
    // Qt's transfer time-out restarts with every byte received, so this ends
    // a request only after that long without any progress; 0 switches it off.
    request.setTransferTimeout(m_timeoutMs);

    m_stage = Stage::Connecting;
    m_reply = manager().get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &InetCtrl::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &InetCtrl::onFinished);
    connect(m_reply, &QNetworkReply::requestSent, this, [this] { m_stage = Stage::Waiting; });
    connect(m_reply, &QNetworkReply::metaDataChanged, this,
            [this] { m_stage = Stage::Receiving; });
}

bool InetCtrl::StillExecuting() const
{
    return m_executing;
}

void InetCtrl::Cancel()
{
    ++m_generation; // a state already queued is not reported any more
    if (!m_executing)
        return;
    releaseReply();
    m_received.clear();
    m_executing = false;
    forgetCredentials();
}

bool InetCtrl::GetChunk(QString &chunk, int size, ReadError *error)
{
    chunk.clear();
    if (!m_body) {
        if (error)
            *error = {NotReadableError, QStringLiteral("Es liegt keine vollständige Antwort vor")};
        return false;
    }
    chunk = m_body->mid(m_readPosition, qMax(size, 0));
    m_readPosition += chunk.size();
    return true;
}

InetCtrl::Stage InetCtrl::TransferStage() const
{
    return m_executing ? m_stage : Stage::Idle;
}

int InetCtrl::ResponseCode() const
{
    return m_responseCode;
}

QString InetCtrl::ResponseInfo() const
{
    return m_responseInfo;
}

void InetCtrl::setProxy(const QNetworkProxy &proxy)
{
    m_proxy = proxy;
    if (m_manager)
        applyProxy();
}

// The manager's own DefaultProxy would mean Qt's process-wide setting, which
// is "no proxy" unless some code changes it for everyone.
void InetCtrl::applyProxy()
{
    if (m_proxy.type() == QNetworkProxy::DefaultProxy)
        m_manager->setProxyFactory(new SystemProxyFactory);
    else
        m_manager->setProxy(m_proxy);
}

void InetCtrl::setRequestTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

void InetCtrl::setMaxBodyBytesForTest(qint64 bytes)
{
    m_maxBodyBytes = bytes;
}

void InetCtrl::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // One answer per request (per hop): a second challenge means the
    // credentials were refused, and the 401 then ends the request instead of
    // a loop.
    if (reply != m_reply || m_challengeAnswered)
        return;
    if (!IsCredentialOrigin(m_origin, m_currentUrl) || !IsCredentialOrigin(m_origin, reply->url()))
        return;
    // Qt turns the credentials into bytes with toLatin1(), which loses every
    // character outside Latin-1. Handing it the UTF-8 bytes as Latin-1
    // characters puts exactly the UTF-8 form on the wire, as browsers send it.
    authenticator->setUser(QString::fromLatin1(m_login.toUtf8()));
    authenticator->setPassword(QString::fromLatin1(m_password.toUtf8()));
    m_challengeAnswered = true;
}

void InetCtrl::onReadyRead()
{
    if (!m_reply)
        return;
    m_stage = Stage::Receiving;
    m_received += m_reply->readAll();
    if (m_received.size() > m_maxBodyBytes) {
        releaseReply();
        m_received.clear();
        finishWithError(BodyTooLargeError,
                        QStringLiteral("Die Antwort ist größer als %1 Bytes").arg(m_maxBodyBytes));
    }
}

void InetCtrl::onFinished()
{
    if (!m_reply || sender() != m_reply)
        return;
    if (m_reply->isOpen())
        m_received += m_reply->readAll();
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QByteArray location = m_reply->rawHeader("Location");
    releaseReply();

    if (m_received.size() > m_maxBodyBytes) {
        m_received.clear();
        finishWithError(BodyTooLargeError,
                        QStringLiteral("Die Antwort ist größer als %1 Bytes").arg(m_maxBodyBytes));
        return;
    }
    if (error != QNetworkReply::NoError || !isRedirectStatus(status)) {
        finishWithNetworkError(error, status);
        return;
    }
    // The checks, and their order, that Qt applies to the redirects it
    // follows itself.
    QUrl target = QUrl::fromEncoded(location);
    if (!target.isValid()) {
        finishWithNetworkError(QNetworkReply::ProtocolUnknownError, 0);
        return;
    }
    if (m_redirects >= kMaxRedirects) {
        finishWithNetworkError(QNetworkReply::TooManyRedirectsError, 0);
        return;
    }
    if (target.isRelative())
        target = m_currentUrl.resolved(target);
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishWithNetworkError(QNetworkReply::ProtocolUnknownError, 0);
        return;
    }
    if (m_currentUrl.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")) {
        finishWithNetworkError(QNetworkReply::InsecureRedirectError, 0);
        return;
    }
    ++m_redirects;
    startHop(target);
}

// Maps the end of the last hop to ResponseCode and ResponseInfo.
void InetCtrl::finishWithNetworkError(int networkError, int status)
{
    const auto error = QNetworkReply::NetworkError(networkError);
    switch (error) {
    case QNetworkReply::TooManyRedirectsError:
        finishWithError(TooManyRedirectsError, QStringLiteral("Zu viele Weiterleitungen"));
        return;
    case QNetworkReply::InsecureRedirectError:
        finishWithError(InsecureRedirectError,
                        QStringLiteral("Weiterleitung von https auf http abgelehnt"));
        return;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        finishWithError(ProxyError, QStringLiteral("Der Proxy-Server verlangt eine Anmeldung"));
        return;
    default:
        break;
    }
    if (status >= 400) {
        finishWithError(status, httpStatusInfo(status));
        return;
    }
    if (isHttpProxy(m_proxy)
        && (error == QNetworkReply::HostNotFoundError
            || error == QNetworkReply::ConnectionRefusedError)) {
        finishWithError(ProxyError, QStringLiteral("Der Proxy-Server ist nicht erreichbar"));
        return;
    }
    // Qt's error strings may quote the URL, so only our own texts are kept.
    switch (error) {
    case QNetworkReply::NoError:
        finishComplete();
        return;
    case QNetworkReply::HostNotFoundError:
        finishWithError(HostNotFoundError, QStringLiteral("Der Server wurde nicht gefunden"));
        return;
    case QNetworkReply::ConnectionRefusedError:
        finishWithError(ConnectionRefusedError,
                        QStringLiteral("Der Server hat die Verbindung abgelehnt"));
        return;
    case QNetworkReply::RemoteHostClosedError:
        finishWithError(ConnectionClosedError,
                        QStringLiteral("Der Server hat die Verbindung vorzeitig geschlossen"));
        return;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // our own Cancel never gets here
        finishWithError(TimeoutError, QStringLiteral("Der Server antwortet nicht mehr"));
        return;
    case QNetworkReply::SslHandshakeFailedError:
        finishWithError(SecureConnectionError,
                        QStringLiteral("Die sichere Verbindung konnte nicht aufgebaut werden"));
        return;
    default:
        break;
    }
    if (error >= QNetworkReply::ProxyConnectionRefusedError
        && error <= QNetworkReply::UnknownProxyError) {
        finishWithError(ProxyError, QStringLiteral("Fehler beim Proxy-Server"));
        return;
    }
    finishWithError(NetworkError, QStringLiteral("Netzwerkfehler %1").arg(int(error)));
}

void InetCtrl::finishWithError(int code, const QString &info)
{
    m_executing = false;
    m_responseCode = code;
    m_responseInfo = info;
    forgetCredentials();
    postState(StateError);
}

void InetCtrl::finishComplete()
{
    m_body = decodeBody(m_received);
    m_received.clear();
    m_readPosition = 0;
    m_executing = false;
    forgetCredentials();
    postState(StateComplete);
}

void InetCtrl::releaseReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

// Once a check has ended, nothing of its credentials is kept for the next
// one: the open connection holds the last request with its Authorization
// header, and the manager the credentials a challenge was answered with.
void InetCtrl::forgetCredentials()
{
    m_login.clear();
    m_password.clear();
    // No manager yet: no check has run, so nothing is kept.
    if (m_manager)
        m_manager->clearAccessCache();
}

void InetCtrl::postState(int state)
{
    QMetaObject::invokeMethod(
        this,
        [this, state, generation = m_generation] {
            if (generation == m_generation)
                emit StateChanged(state);
        },
        Qt::QueuedConnection);
}

QString InetCtrl::decodeBody(const QByteArray &body) const
{
    // Pages without a declared charset are taken as Windows-1252, the usual
    // encoding of older German pages (Latin-1 where it is not available).
    QByteArray charset;
    for (const QByteArray &parameter : m_contentType.toLatin1().split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).replace('"', QByteArray()).replace('\'', QByteArray());
    }
    for (const QByteArray &name : {charset, QByteArray("windows-1252")}) {
        if (name.isEmpty())
            continue;
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}
