#include "traffic/transferproxy.h"

namespace {

QString withoutSurroundingBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QNetworkProxy TransferProxy(bool useProxy, const QString &name, qint32 port)
{
    if (!useProxy)
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    const quint16 proxyPort = port >= 1 && port <= 65535 ? quint16(port) : 0;
    return QNetworkProxy(QNetworkProxy::HttpProxy, withoutSurroundingBlanks(name), proxyPort);
}
