#include "settings/inistore.h"

#include "settings/inidocument.h"
#include "settings/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

bool hasLineBreakOrNul(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

bool isStorableName(const QString &section, const QString &key)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return false;
    if (hasLineBreakOrNul(section) || hasLineBreakOrNul(key))
        return false;
    const QString trimmedKey = key.trimmed();
    if (section.contains(u']') || trimmedKey.contains(u'=') || trimmedKey.startsWith(u'[')
        || trimmedKey.startsWith(u';'))
        return false;
    return ToWindows1252(section).has_value() && ToWindows1252(key).has_value();
}

// The file's content; empty for a file that does not exist yet, nothing
// when it exists but cannot be read.
std::optional<QByteArray> readContent(const QString &file)
{
    QFile input(file);
    if (!input.exists())
        return QByteArray();
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return input.readAll();
}

bool replaceContent(const QString &file, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile output(file);
    // A writable file in a folder where no temporary file can be made is
    // still written, in place.
    output.setDirectWriteFallback(true);
    return output.open(QIODevice::WriteOnly) && output.write(content) == content.size()
        && output.commit();
}

} // namespace

QString IniStore::ReadIniValue(const QString &section, const QString &key,
                               const QString &defaultValue, const QString &file)
{
    const QString &path = useFile(file);
    std::optional<QByteArray> stored;
    if (!path.isEmpty()) {
        if (const auto content = readContent(path))
            stored = IniDocument(*content).value(section, key);
    }
    QString value = stored ? FromWindows1252(*stored) : defaultValue;
    // The profile functions deal in C strings.
    if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
        value.truncate(nul);
    value.truncate(kMaxValueLength);
    return value;
}

bool IniStore::WriteIniValue(const QString &section, const QString &key, const QString &value,
                             const QString &file)
{
    const QString &path = useFile(file);
    const auto encodedValue = ToWindows1252(value);
    if (path.isEmpty() || !isStorableName(section, key) || !encodedValue
        || hasLineBreakOrNul(value))
        return false;
    const auto content = readContent(path);
    if (!content)
        return false;
    IniDocument document(*content);
    document.setValue(section, key, *encodedValue);
    const QByteArray changed = document.content();
    if (changed == *content && QFileInfo::exists(path))
        return true;
    return replaceContent(path, changed);
}

bool IniStore::RemoveIniValue(const QString &section, const QString &key, const QString &file)
{
    const QString &path = useFile(file);
    if (path.isEmpty())
        return false;
    const auto content = readContent(path);
    if (!content)
        return false;
    IniDocument document(*content);
    if (!document.removeKey(section, key))
        return true;
    return replaceContent(path, document.content());
}

const QString &IniStore::useFile(const QString &file)
{
    if (!file.isEmpty())
        m_lastIniFile = file;
    return m_lastIniFile;
}
