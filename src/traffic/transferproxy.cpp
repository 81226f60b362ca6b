/*
 * Builds the check's proxy: the default proxy when off, otherwise HTTP with the name trimmed and
 * an out-of-range port made 0.
 */
#include "traffic/transferproxy.h"

#include "common/blanks.h"

QNetworkProxy TransferProxy(bool useProxy, const QString &name, qint32 port)
{
    if (!useProxy)
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    const quint16 proxyPort = port >= 1 && port <= 65535 ? quint16(port) : 0;
    return QNetworkProxy(QNetworkProxy::HttpProxy, WithoutSurroundingBlanks(name), proxyPort);
}
