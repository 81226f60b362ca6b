#include "settings/inistore.h"

#include "common/safefile.h"
#include "settings/fieldstore.h"
#include "settings/inidocument.h"
#include "settings/windows1252.h"

#include <QFile>
#include <QFileInfo>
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
    // A link to nothing counts as no file: the write replaces the link.
    if (!QFileInfo::exists(file))
        return QByteArray();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return input.readAll();
}

// A new file is for its owner only; an existing one keeps its mode unless it
// holds the scrambled password, which anyone could unscramble.
QFileDevice::Permissions modeFor(const QString &file, const IniDocument &document)
{
    const auto existing = RegularFilePermissions(file);
    if (!existing)
        return kPrivateFileMode;
    const QString passwordKey = QString::number(PasswordField);
    if (document.value(FieldStore::kSection, passwordKey))
        return *existing & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return *existing;
}

// A file left as it is still loses what others may read of the password.
bool tightenUnchanged(const QString &file, const IniDocument &document)
{
    const auto existing = RegularFilePermissions(file);
    const QFileDevice::Permissions wanted = modeFor(file, document);
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    if (!existing || (*existing & others) == (wanted & others))
        return true;
    return QFile::setPermissions(file, wanted);
}

bool replaceContent(const QString &file, const IniDocument &document)
{
    return MakePrivatePath(QFileInfo(file).absolutePath())
        && ReplaceFile(file, document.content(), modeFor(file, document));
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
    if (document.content() == *content && QFileInfo::exists(path))
        return tightenUnchanged(path, document);
    return replaceContent(path, document);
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
    return replaceContent(path, document);
}

const QString &IniStore::useFile(const QString &file)
{
    if (!file.isEmpty())
        m_lastIniFile = file;
    return m_lastIniFile;
}
