#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <memory>
#include <utility>

class QSslConfiguration;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for precise transfer
// cases: every path gets a scripted response (status, headers, body, framing,
// basic authentication, redirects, stalls, resets), and every request is
// recorded with its request line, Host header and decoded credentials.
// With listenTls it speaks HTTPS instead: requests are read only from
// connections whose handshake has succeeded, and everything else is the same.
// It runs on the test's event loop; wait with QTRY_* or QSignalSpy::wait.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Framing {
        ContentLength,  // Content-Length header, connection kept alive
        Chunked,        // Transfer-Encoding: chunked in pieces of chunkSize
        CloseDelimited, // no length; the body ends when the connection closes
    };

    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Framing framing = Framing::ContentLength;
        int chunkSize = 1024;
        // When set (>= 0): only this many bytes of the encoded body are sent.
        // A stall then keeps the connection open and silent; a reset aborts it.
        qsizetype stallAfter = -1;
        qsizetype resetAfter = -1;
        // When above 0: status line and headers go out at once, then the
        // body one byte every trickleMs milliseconds, so the client never
        // waits long but the page takes for ever.
        int trickleMs = 0;
        // When set (>= 0): the body is this many bytes of body repeated (of
        // "x" when body is empty), made while the client reads it, so that a
        // body of any size costs the server no memory. Stalls and resets do
        // not apply to it.
        qint64 streamedSize = -1;
        // When not empty: sent as it is instead of status line, headers and
        // body (the framing is ignored; stalls and resets apply to it), for
        // answers that no well-formed server would give.
        QByteArray raw;
        // Basic authentication: without these credentials the answer is 401.
        bool requireAuth = false;
        QByteArray user;
        QByteArray password;
        QByteArray realm = "Statistik";

        // A 200 page; contentType may carry a charset ("text/html; charset=utf-8").
        static Response page(const QByteArray &body, const QByteArray &contentType = "text/html");
        // A redirect to location (an absolute URL or a path).
        static Response redirect(const QByteArray &location, int status = 302);
        static Response error(int status, const QByteArray &reason, const QByteArray &body = {});
        Response &withBasicAuth(const QByteArray &user, const QByteArray &password);
    };

    struct Request {
        QByteArray requestLine; // "GET /logs/traffic.html HTTP/1.1"
        QByteArray method;
        QByteArray path;        // without query
        QByteArray host;        // the Host header
        QByteArray authorization; // the raw Authorization header, empty when none
        bool hasBasicCredentials = false;
        QByteArray user;        // decoded from basic credentials
        QByteArray password;
        quint16 localPort = 0;  // which server port it arrived at
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1 on port (0: a free one); false when that failed,
    // with the reason in errorString. A server listens only once.
    bool listen(quint16 port = 0);
    // The same for HTTPS, with the certificate and private key of config.
    bool listenTls(const QSslConfiguration &config, quint16 port = 0);
    QString errorString() const;
    bool isTls() const { return m_tls; }
    quint16 port() const;
    // "127.0.0.1:port", as typed into the domain field.
    QString authority() const;
    // "http://127.0.0.1:port" + path, "https://..." for a TLS server.
    QByteArray url(const QByteArray &path) const;

    // Paths without a response answer 404.
    void setResponse(const QByteArray &path, const Response &response);

    const QList<Request> &requests() const { return m_requests; }
    int requestCount(const QByteArray &path) const;
    void clearRequests();
    // Connections the client has not closed yet.
    qsizetype openConnections() const { return m_connections.size(); }
    // Bytes of streamed bodies written to sockets so far.
    qint64 streamedBytes() const { return m_streamedBytes; }

signals:
    void requestReceived(const TestHttpServer::Request &request);

private:
    struct Connection {
        QByteArray buffer;
        bool silent = false; // stalled: nothing more is read or sent
        // A streamed body still to be sent.
        QByteArray streamPattern;
        qint64 streamOffset = 0;
        qint64 streamRemaining = 0;
        bool closeAfterStream = false;
        bool chunked = false;
    };

    bool startListening(std::unique_ptr<QTcpServer> server, quint16 port);
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool takeRequest(QTcpSocket *socket, Connection &connection);
    void respond(QTcpSocket *socket, Connection &connection, const Request &request,
                 bool clientWantsClose);
    static Request parseRequest(const QByteArray &head, quint16 localPort, bool *clientWantsClose);
    static QByteArray encodedBody(const Response &response);
    void startStream(QTcpSocket *socket, Connection &connection, const Response &response,
                     bool closeAfter);
    void continueStream(QTcpSocket *socket);
    void send(QTcpSocket *socket, Connection &connection, const QByteArray &data,
              const Response &response, bool closeAfter);
    static void resetConnection(QTcpSocket *socket);
    void startTrickle(QTcpSocket *socket, Connection &connection, const QByteArray &body,
                      int intervalMs);

    // A QSslServer for TLS; its pending connections are already encrypted.
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QByteArray, Response> m_responses;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<Request> m_requests;
    qint64 m_streamedBytes = 0;
};
