/*
 * Serves scripted responses by path over plain TCP or TLS on localhost and records every request.
 * Each accepted socket gets a Connection entry holding its unparsed bytes; onReadyRead feeds
 * takeRequest until no complete request is left, and respond picks the scripted response or a 404,
 * applies Basic authentication, builds the head and hands over to one way of delivery: raw bytes,
 * a generated body paced by bytesWritten, a body trickled one byte per tick, or a plain send that
 * can stall or reset partway. Deliveries that keep the socket busy set silent, after which further
 * input on that connection is read and thrown away.
 */
#include "testhttpserver.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

// The blank line that ends a request head.
const QByteArray kHeadEnd = "\r\n\r\n";
// A streamed body is written in pieces of this size, and only while less
// than kStreamWindow bytes wait in the socket, so the server holds little.
constexpr qint64 kStreamPiece = 64 * 1024;
constexpr qint64 kStreamWindow = 256 * 1024;

// The first header whose trimmed, lower-cased name equals name (given in lower case) wins; its
// trimmed value, or empty when absent.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// Sets only the body and a Content-Type header; the other fields keep their defaults.
TestHttpServer::Response TestHttpServer::Response::page(const QByteArray &body,
                                                        const QByteArray &contentType)
{
    Response response;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

// The reason stays "Found" whatever status is given, so 301 goes out as "301 Found"; the body is
// empty.
TestHttpServer::Response TestHttpServer::Response::redirect(const QByteArray &location, int status)
{
    Response response;
    response.status = status;
    response.reason = "Found";
    response.headers.append({"Location", location});
    return response;
}

// Built from page, so an error body carries a Content-Type like any page.
TestHttpServer::Response TestHttpServer::Response::error(int status, const QByteArray &reason,
                                                         const QByteArray &body)
{
    Response response = page(body);
    response.status = status;
    response.reason = reason;
    return response;
}

// Returns *this so it chains onto a factory, as in Response::page("x").withBasicAuth("u", "p");
// respond then answers 401 unless the request carries exactly these credentials.
TestHttpServer::Response &TestHttpServer::Response::withBasicAuth(const QByteArray &user,
                                                                  const QByteArray &password)
{
    requireAuth = true;
    this->user = user;
    this->password = password;
    return *this;
}

// m_server is never null, so errorString and port can be asked before listening.
TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
}

TestHttpServer::~TestHttpServer()
{
    // The sockets die with m_server, after the table that their handlers use.
    for (QTcpSocket *socket : m_connections.keys()) {
        // Handlers are cut first so that none of them runs for a socket while it is deleted.
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

// A port of 0 lets the system choose; port() tells which.
bool TestHttpServer::listen(quint16 port)
{
    return startListening(std::make_unique<QTcpServer>(), port);
}

bool TestHttpServer::listenTls(const QSslConfiguration &config, quint16 port)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(config);
    // m_tls only changes the scheme that url() gives.
    m_tls = true;
    return startListening(std::move(server), port);
}

bool TestHttpServer::startListening(std::unique_ptr<QTcpServer> server, quint16 port)
{
    // The server can be started once; the assignment destroys the earlier server that was never
    // listening.
    Q_ASSERT(!m_server->isListening());
    m_server = std::move(server);
    // A QSslServer announces a connection with newConnection as soon as it
    // is accepted, but queues it only after the handshake succeeded, which
    // pendingConnectionAvailable reports (for a plain server both come at once).
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &TestHttpServer::onNewConnection);
    // Binds to loopback only.
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString TestHttpServer::errorString() const
{
    return m_server->errorString();
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::authority() const
{
    // The numeric loopback address, matching where listen binds.
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QByteArray TestHttpServer::url(const QByteArray &path) const
{
    return (m_tls ? "https://" : "http://") + authority().toLatin1() + path;
}

void TestHttpServer::setResponse(const QByteArray &path, const Response &response)
{
    // Replaces any earlier response for the path; requests match it by path without their query.
    m_responses.insert(path, response);
}

int TestHttpServer::requestCount(const QByteArray &path) const
{
    // Counts by path alone, so "/a?x=1" and "/a" both count for "/a".
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&path](const Request &request) { return request.path == path; }));
}

// Only the records are cleared; scripted responses stay.
void TestHttpServer::clearRequests()
{
    m_requests.clear();
}

void TestHttpServer::onNewConnection()
{
    // Drains every connection that is ready, since one signal can stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { continueStream(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Once the entry is gone, continueStream finds nothing to send, and a trickle timer,
            // as a child of the socket, goes with the socket.
            m_connections.remove(socket);
            socket->deleteLater();
        });
        // An encrypted connection may hold a request that was decrypted
        // before it was handed over, and no readyRead comes for it again.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // A silent connection throws away further input, so a stalled, streamed or trickled answer is
    // never mixed with another.
    if (it->silent) {
        socket->readAll();
        return;
    }
    it->buffer += socket->readAll();
    // Handles several requests that arrived in one read. respond can remove the entry (a reset)
    // and the hash may change, so the entry is looked up again each round; the loop stops once the
    // connection is gone, silent or closed.
    while (it != m_connections.end() && !it->silent && takeRequest(socket, *it))
        it = m_connections.find(socket);
}

// Handles the first complete request in the connection's buffer, if any.
bool TestHttpServer::takeRequest(QTcpSocket *socket, Connection &connection)
{
    const qsizetype headEnd = connection.buffer.indexOf(kHeadEnd);
    if (headEnd < 0)
        return false;
    const QByteArray head = connection.buffer.left(headEnd);
    bool clientWantsClose = false;
    // Parsed before the body check; when the body is incomplete the head is parsed again on the
    // next read.
    const Request request = parseRequest(head, m_server->serverPort(), &clientWantsClose);
    // A missing or unreadable Content-Length counts as 0, so the head alone is then a complete
    // request.
    const qsizetype bodyLength =
        headerValue(head.split('\n'), "content-length").toLongLong();
    // A 100-byte head, the 4-byte separator and Content-Length 10 need at least 114 buffered
    // bytes.
    if (connection.buffer.size() < headEnd + kHeadEnd.size() + bodyLength)
        return false;
    // The body is dropped unread; bytes after it start the next request.
    connection.buffer.remove(0, headEnd + kHeadEnd.size() + bodyLength);

    m_requests.append(request);
    // Emitted before the answer is written, so a connected slot sees the request before the client
    // gets anything.
    emit requestReceived(request);
    respond(socket, connection, request, clientWantsClose);
    // A closed or reset socket ends the caller's loop.
    return socket->state() == QAbstractSocket::ConnectedState;
}

TestHttpServer::Request TestHttpServer::parseRequest(const QByteArray &head, quint16 localPort,
                                                     bool *clientWantsClose)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    Request request;
    request.localPort = localPort;
    request.requestLine = lines.value(0);
    const QList<QByteArray> parts = request.requestLine.split(' ');
    request.method = parts.value(0);
    const QByteArray target = parts.value(1);
    // "/a?b=1" gives path "/a"; a target without '?' is kept whole.
    request.path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    request.host = headerValue(lines, "host");
    request.authorization = headerValue(lines, "authorization");
    // The scheme matches in any case; "Basic dTpw" decodes to "u:p" and splits at the first colon,
    // so a password may itself hold colons.
    if (request.authorization.toLower().startsWith("basic ")) {
        const QByteArray decoded = QByteArray::fromBase64(request.authorization.mid(6).trimmed());
        const qsizetype colon = decoded.indexOf(':');
        // Decoded text without a colon leaves hasBasicCredentials false, so a path that needs
        // authentication answers 401.
        if (colon >= 0) {
            request.hasBasicCredentials = true;
            request.user = decoded.left(colon);
            request.password = decoded.mid(colon + 1);
        }
    }
    *clientWantsClose = headerValue(lines, "connection").toLower() == "close";
    return request;
}

// Chunked framing cuts the body into chunkSize pieces with hex sizes: "hello" with chunkSize 2
// gives "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n". A chunkSize below 1 is taken as 1, and an
// empty body gives only the last chunk.
QByteArray TestHttpServer::encodedBody(const Response &response)
{
    if (response.framing != Framing::Chunked)
        return response.body;
    QByteArray encoded;
    const int step = qMax(1, response.chunkSize);
    for (qsizetype at = 0; at < response.body.size(); at += step) {
        const QByteArray piece = response.body.mid(at, step);
        encoded += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return encoded + "0\r\n\r\n";
}

void TestHttpServer::respond(QTcpSocket *socket, Connection &connection, const Request &request,
                             bool clientWantsClose)
{
    // Unscripted paths get a 404 with the body "not found".
    Response response = m_responses.value(request.path, Response::error(404, "Not Found",
                                                                         "not found"));
    if (response.requireAuth
        && !(request.hasBasicCredentials && request.user == response.user
             && request.password == response.password)) {
        // The challenge replaces the whole response, so the scripted response's delivery settings
        // do not apply to a 401.
        Response challenge = Response::error(401, "Unauthorized", "login required");
        challenge.headers.append({"WWW-Authenticate", "Basic realm=\"" + response.realm + "\""});
        response = challenge;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason
        + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A close-delimited body has no length, so the connection must end after it; either way the
    // head says Connection: close.
    const bool closeAfter = clientWantsClose || response.framing == Framing::CloseDelimited;
    switch (response.framing) {
    case Framing::ContentLength:
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        break;
    case Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case Framing::CloseDelimited:
        break;
    }
    if (closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";

    // raw stands in for head and body alike; stallAfter, resetAfter and the close still apply.
    if (!response.raw.isEmpty()) {
        send(socket, connection, response.raw, response, closeAfter);
        return;
    }
    if (response.streamedSize >= 0) {
        // The head was built with the length of body, which here is only the pattern, so it is
        // changed to the streamed length; chunked heads need no change.
        if (response.framing == Framing::ContentLength)
            head.replace("Content-Length: " + QByteArray::number(response.body.size()),
                         "Content-Length: " + QByteArray::number(response.streamedSize));
        socket->write(head);
        startStream(socket, connection, response, closeAfter);
        return;
    }
    if (response.trickleMs > 0) {
        socket->write(head);
        // A trickled body ignores stalls, resets and the close; the connection stays open after
        // the last byte.
        startTrickle(socket, connection, encodedBody(response), response.trickleMs);
        return;
    }
    send(socket, connection, head + encodedBody(response), response, closeAfter);
}

void TestHttpServer::startTrickle(QTcpSocket *socket, Connection &connection,
                                  const QByteArray &body, int intervalMs)
{
    // Nothing else is answered on this connection while the body trickles.
    connection.silent = true;
    auto *timer = new QTimer(socket); // ends with the connection
    // The lambda keeps its own copy of the body and its own counter and writes one byte per tick;
    // the stopped timer lives on until the socket is deleted.
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
        if (sent >= body.size()) {
            timer->stop();
            return;
        }
        socket->write(body.mid(sent++, 1));
    });
    timer->start(intervalMs);
}

// Sends data, or only its first stallAfter or resetAfter bytes.
void TestHttpServer::send(QTcpSocket *socket, Connection &connection, const QByteArray &data,
                          const Response &response, bool closeAfter)
{
    // stallAfter wins over resetAfter; a stalled connection stays open and silent, so the client
    // waits for the rest.
    if (response.stallAfter >= 0) {
        socket->write(data.left(response.stallAfter));
        connection.silent = true;
        return;
    }
    if (response.resetAfter >= 0) {
        socket->write(data.left(response.resetAfter));
        // flush hands the written bytes to the system before the reset.
        socket->flush();
        resetConnection(socket);
        // The entry is removed here at once, since with its handlers cut no disconnected handler
        // will do it.
        disconnect(socket, nullptr, this, nullptr);
        m_connections.remove(socket);
        socket->deleteLater();
        return;
    }
    socket->write(data);
    if (closeAfter)
        socket->disconnectFromHost();
}

void TestHttpServer::startStream(QTcpSocket *socket, Connection &connection,
                                 const Response &response, bool closeAfter)
{
    // An empty body streams as repeated "x".
    connection.streamPattern = response.body.isEmpty() ? QByteArray("x") : response.body;
    connection.streamOffset = 0;
    connection.streamRemaining = response.streamedSize;
    connection.closeAfterStream = closeAfter;
    connection.chunked = response.framing == Framing::Chunked;
    // Nothing else is answered on this connection while the body flows.
    connection.silent = true;
    // The first pieces go out at once; later ones follow bytesWritten signals.
    continueStream(socket);
}

void TestHttpServer::continueStream(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    // Runs on every bytesWritten of the connection; an empty pattern means no stream or a finished
    // one.
    if (it == m_connections.end() || it->streamPattern.isEmpty())
        return;
    Connection &connection = *it;
    const QByteArray &pattern = connection.streamPattern;
    // With streamedSize 1,000,000, pieces of 65,536 are written until at least 262,144 bytes wait,
    // four pieces if nothing has gone out yet; writing resumes on bytesWritten, and the sixteenth
    // piece is the last, of 16,960 bytes.
    while (connection.streamRemaining > 0 && socket->bytesToWrite() < kStreamWindow) {
        const qint64 size = qMin(kStreamPiece, connection.streamRemaining);
        QByteArray piece;
        piece.reserve(size + pattern.size());
        // The offset modulo the pattern keeps the pattern unbroken across pieces: with "abc",
        // offset 65,536 gives start 1, so the piece begins "bc".
        const qsizetype start = qsizetype(connection.streamOffset % pattern.size());
        piece += QByteArrayView(pattern).sliced(start);
        while (piece.size() < size)
            piece += pattern;
        // Whole patterns can overshoot the size by up to one pattern, hence the reservation and
        // the truncation.
        piece.truncate(size);
        // Each piece becomes one chunk with its size in hex, 65,536 as "10000".
        if (connection.chunked)
            piece = QByteArray::number(size, 16) + "\r\n" + piece + "\r\n";
        // A write that fails ends this round without counting the piece.
        if (socket->write(piece) != piece.size())
            return;
        connection.streamOffset += size;
        connection.streamRemaining -= size;
        // m_streamedBytes adds up streamed bytes over all connections.
        m_streamedBytes += size;
    }
    // Reached after the last piece: the final chunk goes out and the connection closes when asked.
    if (connection.streamRemaining == 0) {
        connection.streamPattern.clear();
        if (connection.chunked)
            socket->write("0\r\n\r\n");
        if (connection.closeAfterStream)
            socket->disconnectFromHost();
    }
}

// Ends the connection with a TCP reset instead of an orderly close.
void TestHttpServer::resetConnection(QTcpSocket *socket)
{
#ifdef Q_OS_UNIX
    // On Unix, linger on with a zero timeout makes closing the descriptor send a reset and drop
    // unsent data.
    const linger immediate{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate,
                 sizeof immediate);
#endif
    // abort closes at once and discards what Qt still buffers.
    socket->abort();
}
