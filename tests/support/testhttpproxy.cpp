/*
 * A client connection is buffered until its request head is complete; the request is recorded,
 * then either refused with 407 or sent on over a new upstream socket. Upstream bytes are gathered
 * until the answer head is complete, the head is rewritten to close the connection, and everything
 * after it is relayed as it arrives. m_connections ties each client socket to its state and its
 * upstream socket; an entry goes when the client disconnects, and the destructor deletes what is
 * left.
 */
#include "testhttpproxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace {

const QByteArray kHeadEnd = "\r\n\r\n";

// Gives the trimmed, lower-cased name before the first colon, or an empty name when there is no
// colon or the line starts with one.
QByteArray headerName(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
}

// The first header with a matching name wins; its value is trimmed, and an absent header gives an
// empty value.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        if (headerName(line) == name)
            return line.mid(line.indexOf(':') + 1).trimmed();
    }
    return {};
}

// Hop-by-hop headers end at the proxy; every connection carries one request.
bool isHopByHop(const QByteArray &name)
{
    return name == "connection" || name == "proxy-connection" || name == "keep-alive"
        || name == "proxy-authorization";
}

// Keeps the status line, drops hop-by-hop headers, ends every line with CRLF and appends
// Connection: close; the caller adds the blank line. For example "HTTP/1.1 200 OK\r\nKeep-Alive:
// 5\r\nX: y" becomes "HTTP/1.1 200 OK\r\nX: y\r\nConnection: close\r\n".
QByteArray withConnectionClose(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    QByteArray result = lines.takeFirst().trimmed() + "\r\n";
    for (const QByteArray &line : lines) {
        if (!isHopByHop(headerName(line)))
            result += line.trimmed() + "\r\n";
    }
    return result + "Connection: close\r\n";
}

} // namespace

TestHttpProxy::TestHttpProxy(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpProxy::onNewConnection);
}

TestHttpProxy::~TestHttpProxy()
{
    // Signals are cut before each delete so that no handler of the proxy, such as closeConnection
    // changing the table, runs while the table is walked.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
        if (it->upstream) {
            disconnect(it->upstream, nullptr, this, nullptr);
            delete it->upstream;
        }
        delete it.key();
    }
}

bool TestHttpProxy::listen()
{
    // Port 0 lets the system choose a free port; port() reports it after a successful listen.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpProxy::port() const
{
    return m_server.serverPort();
}

QList<QByteArray> TestHttpProxy::targets() const
{
    QList<QByteArray> result;
    for (const Request &request : m_requests)
        result.append(request.target);
    return result;
}

void TestHttpProxy::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        m_connections.insert(client, {});
        // The lambdas hold raw pointers; each handler first looks the socket up in the table,
        // which decides whether it is still served.
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientReadyRead(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { closeConnection(client); });
    }
}

void TestHttpProxy::onClientReadyRead(QTcpSocket *client)
{
    auto it = m_connections.find(client);
    if (it == m_connections.end())
        return;
    if (it->requestTaken) { // one request per connection; the answer closes it
        client->readAll();
        return;
    }
    it->buffer += client->readAll();
    // Only the head up to the blank line is used.
    if (it->buffer.contains(kHeadEnd))
        takeRequest(client, *it);
}

void TestHttpProxy::takeRequest(QTcpSocket *client, Connection &connection)
{
    // Set first, so later reads on this connection are dropped whichever way the request ends.
    connection.requestTaken = true;
    const QByteArray head = connection.buffer.left(connection.buffer.indexOf(kHeadEnd));
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');

    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.authorization = headerValue(lines, "authorization");
    request.proxyAuthorization = headerValue(lines, "proxy-authorization");
    // The request is recorded before any answer, so a refused one is still listed, with forwarded
    // false.
    request.forwarded = !m_requireProxyAuth;
    m_requests.append(request);

    if (m_requireProxyAuth) {
        answer(client, 407, "Proxy Authentication Required",
               "Proxy-Authenticate: Basic realm=\"Proxy\"\r\n");
        return;
    }
    // forward gets the header lines already trimmed and without the request line.
    forward(client, connection, request.method, request.target, lines);
}

void TestHttpProxy::forward(QTcpSocket *client, Connection &connection, const QByteArray &method,
                            const QByteArray &target, const QList<QByteArray> &headerLines)
{
    // A target in origin form such as "/path" has no http scheme and no host, so it is answered
    // with 400, as is an https target.
    const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        answer(client, 400, "Bad Request");
        return;
    }
    QByteArray upstreamHead = method + ' ' + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
        + " HTTP/1.1\r\n";
    // Host, Authorization and other end-to-end headers pass through; Proxy-Authorization is
    // hop-by-hop and so is never sent on.
    for (const QByteArray &line : headerLines) {
        if (!isHopByHop(headerName(line)))
            upstreamHead += line + "\r\n";
    }
    upstreamHead += "Connection: close\r\n\r\n";

    // Parented to the proxy; the connection entry keeps the pointer that closeConnection and the
    // destructor use.
    auto *upstream = new QTcpSocket(this);
    connection.upstream = upstream;
    // The head is written only once the upstream connection stands.
    connect(upstream, &QTcpSocket::connected, this,
            [upstream, upstreamHead] { upstream->write(upstreamHead); });
    connect(upstream, &QTcpSocket::readyRead, this, [this, client] { onUpstreamReadyRead(client); });
    connect(upstream, &QTcpSocket::disconnected, this, [this, client] {
        onUpstreamReadyRead(client); // whatever arrived with the close
        client->disconnectFromHost();
    });
    // A 502 goes out only when the upstream is no longer connected and no answer head has reached
    // the client; otherwise the client side is ended by the disconnected handler.
    connect(upstream, &QTcpSocket::errorOccurred, this, [this, client, upstream] {
        if (upstream->state() != QAbstractSocket::ConnectedState
            && !m_connections.value(client).headRelayed)
            answer(client, 502, "Bad Gateway");
    });
    // Port 80 when the target names none.
    upstream->connectToHost(url.host(), quint16(url.port(80)));
}

// Relays the answer, with the head marked so that the client closes the
// connection after it.
void TestHttpProxy::onUpstreamReadyRead(QTcpSocket *client)
{
    auto it = m_connections.find(client);
    if (it == m_connections.end() || !it->upstream)
        return;
    // Before the head is complete the bytes gather in responseHead.
    const QByteArray data = it->upstream->readAll();
    // Once the head is relayed, bytes pass through unchanged.
    if (it->headRelayed) {
        client->write(data);
        return;
    }
    it->responseHead += data;
    const qsizetype headEnd = it->responseHead.indexOf(kHeadEnd);
    if (headEnd < 0)
        return;
    // The rewritten head gets its blank line back, and any body bytes that came with the head
    // follow at once.
    client->write(withConnectionClose(it->responseHead.left(headEnd)) + "\r\n"
                  + it->responseHead.mid(headEnd + kHeadEnd.size()));
    it->responseHead.clear();
    it->headRelayed = true;
}

void TestHttpProxy::answer(QTcpSocket *client, int status, const QByteArray &reason,
                           const QByteArray &extraHeaders)
{
    // The proxy's own answers have an empty body and close the connection.
    client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders
                  + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    client->disconnectFromHost();
}

void TestHttpProxy::closeConnection(QTcpSocket *client)
{
    // take removes the entry, so handlers that look this client up afterwards do nothing.
    const Connection connection = m_connections.take(client);
    if (connection.upstream) {
        // Upstream signals are cut first, so aborting it cannot call back into the removed entry
        // or the client being deleted.
        disconnect(connection.upstream, nullptr, this, nullptr);
        connection.upstream->abort();
        connection.upstream->deleteLater();
    }
    client->deleteLater();
}
