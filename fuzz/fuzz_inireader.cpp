// The INI reader on any file: reading must give a value or none, writing a
// key must make exactly that value readable and keep every other key, and
// the file store must read what the document reads.

#include "settings/inidocument.h"
#include "settings/inistore.h"
#include "settings/windows1252.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("common");
const QStringList kKeys{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("3")};

QString scratchFile()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/zevur-fuzz-%1.ini").arg(QCoreApplication::applicationPid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniDocument document(content);
    if (document.content() != content)
        std::abort(); // reading alone changes nothing

    QList<std::optional<QByteArray>> before;
    for (const QString &key : kKeys)
        before.append(document.value(kSection, key));

    IniDocument changed(content);
    changed.setValue(kSection, kKeys[1], "0A1B");
    const IniDocument reread(changed.content());
    for (qsizetype i = 0; i < kKeys.size(); ++i) {
        const std::optional<QByteArray> now = reread.value(kSection, kKeys[i]);
        if (i == 1 ? now != QByteArray("0A1B") : now != before[i])
            std::abort();
    }

    IniDocument removed(content);
    removed.removeKey(kSection, kKeys[2]);
    if (IniDocument(removed.content()).value(kSection, kKeys[2]))
        std::abort();

    QFile file(scratchFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return 0;
    file.close();
    IniStore store;
    const QString read = store.ReadIniValue(kSection, kKeys[0], QStringLiteral("-"), scratchFile());
    if (!before[0] && read != QStringLiteral("-"))
        std::abort();
    if (before[0] && !FromWindows1252(*before[0]).startsWith(read))
        std::abort();
    return 0;
}
