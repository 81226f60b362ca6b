#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// The asynchronous HTTP transfer component of the check cycle. It fetches the
// statistics page of one site and reports the end of the transfer through
// StateChanged: 12 when the whole body has arrived and can be read with
// GetChunk, 11 on any error, which ResponseCode and ResponseInfo then describe.
//
// The request is built from its parts, never from a URL text: scheme http,
// the domain field as host (and port), the fixed path. Login and password go
// with the first request as basic credentials, as curl --user sends them, so
// a check costs one exchange; a server that still asks (digest, or a refused
// basic login) gets them once more through its challenge. Redirects are
// followed here, hop by hop, and each hop carries the credentials only when
// it goes to the origin of the request, so neither the domain field nor a
// redirect can send them elsewhere. When a check ends, the credentials,
// the connection that carried them and anything the manager cached of them
// are dropped.
//
// HTTP error statuses (400 and above, e.g. a refused login) end in state 11
// with the status as ResponseCode; the server's error page is not offered.
class InetCtrl : public QObject {
    Q_OBJECT
public:
    static constexpr int StateError = 11;
    static constexpr int StateComplete = 12;

    static constexpr int kRemotePort = 80;
    // Seconds without any byte received after which a request is given up.
    // It is an inactivity limit, not a limit on the whole transfer: a slow
    // page that keeps arriving is never cut off.
    static constexpr int kRequestTimeoutSeconds = 60;
    // The part of the body the check reads at a time.
    static constexpr int kChunkSize = 1024;
    // Far above any statistics page; a larger body is refused as an error.
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;
    static inline const QString kStatisticsPath = QStringLiteral("/logs/traffic.html");

    // ResponseCode values other than HTTP statuses (which are 400 and above).
    enum Error {
        NoError = 0,
        InvalidDomainError = 1,
        HostNotFoundError = 2,
        ConnectionRefusedError = 3,
        ConnectionClosedError = 4,
        TimeoutError = 5,
        TooManyRedirectsError = 6,
        InsecureRedirectError = 7,
        BodyTooLargeError = 8,
        SecureConnectionError = 9,
        ProxyError = 10,
        NetworkError = 11,
        NotReadableError = 20, // GetChunk without a completed response
    };

    // How far the running request has got, for a caller that gives up on
    // it to say where it was waiting.
    enum class Stage {
        Idle,       // no request running
        Connecting, // looking up the host and connecting (again after a redirect)
        Waiting,    // the request is sent, nothing of the answer has come yet
        Receiving,  // the answer is arriving
    };

    struct ReadError {
        int number = NoError;
        QString description;
    };

    explicit InetCtrl(QObject *parent = nullptr);
    ~InetCtrl() override;

    // Starts an HTTP GET of the statistics page of the site named by
    // domainField (host name, IPv4 address, [IPv6 address], each optionally
    // followed by ":port") and returns at once. A running request is
    // abandoned. A domain field of any other form ends in state 11 without
    // any network traffic.
    void Execute(const QString &domainField, const QString &login, const QString &password);
    // True from Execute until the request has finished or was cancelled.
    bool StillExecuting() const;
    // Aborts the running request; no state is reported for it any more.
    // StillExecuting is false when it returns. The received body is dropped.
    void Cancel();
    // After state 12: the next part of the body, at most size characters,
    // the empty text once everything has been read. Returns false with the
    // error filled in when there is no completed response to read.
    bool GetChunk(QString &chunk, int size = kChunkSize, ReadError *error = nullptr);
    // The error of the last request that ended in state 11: an HTTP status or
    // one of Error. Neither this nor ResponseInfo ever holds the password or
    // a URL that could carry it.
    int ResponseCode() const;
    QString ResponseInfo() const;
    // Idle unless a request runs.
    Stage TransferStage() const;

    // Replaces the proxy configuration for the following requests.
    // QNetworkProxy::DefaultProxy (the initial setting) means the system's
    // proxy configuration, read for each request without changing Qt's
    // process-wide default. A proxy that names a host (HTTP, SOCKS) must name
    // a host name or IP address and a port other than 0; otherwise Execute
    // ends in state 11 with ProxyError and sends nothing, never going around
    // the proxy. Credentials are never given to a proxy: one that asks for
    // them (407) ends the request in state 11 with ProxyError.
    void setProxy(const QNetworkProxy &proxy);

    // The inactivity time-out (kRequestTimeoutSeconds unless set; 0: none):
    // shorter ones let tests of stalled servers run quickly, and the
    // headless check, which limits its whole run, switches it off. The
    // window keeps the default.
    void setRequestTimeout(int milliseconds);
    // For tests only: a smaller body limit, so oversized responses are quick.
    void setMaxBodyBytesForTest(qint64 bytes);

    // The request URL for a domain field, or nothing when the field is not a
    // host name, IP address or host:port. The URL never has user info.
    static std::optional<QUrl> StatisticsUrl(const QString &domainField);
    // Whether credentials for a request to origin may be given to target:
    // the same scheme, host and port, or the upgrade from http on the
    // default port to https on the default port of the same host.
    static bool IsCredentialOrigin(const QUrl &origin, const QUrl &target);

signals:
    // Queued: delivered from the event loop, never from inside Execute or
    // Cancel, so that handlers may process events and call Cancel.
    void StateChanged(int state);

private:
    QNetworkAccessManager &manager();
    void applyProxy();
    void startHop(const QUrl &url);
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void onReadyRead();
    void onFinished();
    void finishWithNetworkError(int error, int status);
    void finishWithError(int code, const QString &info);
    void finishComplete();
    void releaseReply();
    void forgetCredentials();
    void postState(int state);
    QString decodeBody(const QByteArray &body) const;

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkProxy m_proxy;
    QPointer<QNetworkReply> m_reply;
    QUrl m_origin;
    QUrl m_currentUrl; // after redirects
    int m_redirects = 0;
    QString m_login;
    QString m_password;
    bool m_challengeAnswered = false;
    bool m_executing = false;
    Stage m_stage = Stage::Idle;
    quint64 m_generation = 0;
    QByteArray m_received;
    QString m_contentType;
    std::optional<QString> m_body; // set once a response completed
    qsizetype m_readPosition = 0;
    int m_responseCode = NoError;
    QString m_responseInfo;
    int m_timeoutMs = kRequestTimeoutSeconds * 1000;
    qint64 m_maxBodyBytes = kMaxBodyBytes;
};
