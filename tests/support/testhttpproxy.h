#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A small forwarding HTTP proxy on 127.0.0.1 (a free port). It takes
// requests in absolute form ("GET http://host:port/path HTTP/1.1"), sends
// each over a new connection to its target and relays the answer, one
// request per client connection. Every request is recorded with the headers
// that show whom credentials were meant for. With proxy authentication
// required it answers 407 instead and forwards nothing.
// It runs on the test's event loop; wait with QTRY_* or QSignalSpy::wait.
class TestHttpProxy : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;             // as it stood in the request line
        QByteArray authorization;      // raw header, empty when none
        QByteArray proxyAuthorization; // raw header, empty when none
        bool forwarded = false;        // false: answered by the proxy itself
    };

    explicit TestHttpProxy(QObject *parent = nullptr);
    ~TestHttpProxy() override;

    bool listen();
    quint16 port() const;

    void setRequireProxyAuth(bool require) { m_requireProxyAuth = require; }

    const QList<Request> &requests() const { return m_requests; }
    QList<QByteArray> targets() const;

private:
    struct Connection {
        QByteArray buffer;
        bool requestTaken = false;
        QTcpSocket *upstream = nullptr;
        QByteArray responseHead; // upstream answer until its head is complete
        bool headRelayed = false;
    };

    void onNewConnection();
    void onClientReadyRead(QTcpSocket *client);
    void takeRequest(QTcpSocket *client, Connection &connection);
    void forward(QTcpSocket *client, Connection &connection, const QByteArray &method,
                 const QByteArray &target, const QList<QByteArray> &headerLines);
    void onUpstreamReadyRead(QTcpSocket *client);
    void answer(QTcpSocket *client, int status, const QByteArray &reason,
                const QByteArray &extraHeaders = {});
    void closeConnection(QTcpSocket *client);

    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<Request> m_requests;
    bool m_requireProxyAuth = false;
};
