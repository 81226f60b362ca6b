// The proxy input box answer: any text gives a valid entry or none.

#include "settings/proxysettings.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ProxyEntry> entry = ParseProxyEntry(answer);
    if (!entry)
        return 0;
    if (entry->port < kMinProxyPort || entry->port > kMaxProxyPort || entry->name.contains(u':')
        || !answer.contains(entry->name + u':'))
        std::abort();
    return 0;
}
