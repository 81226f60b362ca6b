/*
 * Reads, writes and removes values in INI files through IniDocument, remembering the last file
 * named and keeping one parsed file cached. Reads go through reading(), which parses again only
 * when the path changes. Writes go through rewrite(): it reads the file again, checks that status
 * and identity still match the first read, applies the edit, and replaces the file with
 * permissions chosen by modeFor. Names and values that would make another line in the file, or
 * that do not encode as Windows-1252, are refused before anything is written.
 */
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
    // Each refused case would change how parse reads the line back: ']' in a section ends its
    // header early, '=' in a key splits the line elsewhere, and a leading '[' or ';' turns the
    // line into a header or a comment.
    if (section.contains(u']') || trimmedKey.contains(u'=') || trimmedKey.startsWith(u'[')
        || trimmedKey.startsWith(u';'))
        return false;
    return ToWindows1252(section).has_value() && ToWindows1252(key).has_value();
}

// A new file is for its owner only; an existing one keeps its mode unless it
// holds the scrambled password, which anyone could unscramble.
QFileDevice::Permissions modeFor(const QString &file, const IniDocument &document)
{
    const auto existing = RegularFilePermissions(file);
    // Without a regular file at the path, the file about to be written is new and gets the private
    // mode.
    if (!existing)
        return kPrivateFileMode;
    const QString passwordKey = QString::number(PasswordField);
    // The password field's key in this section keeps only the owner bits of the existing mode.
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
    // Only group and other bits are compared; owner bits as they stand cause no change.
    if (!existing || (*existing & others) == (wanted & others))
        return true;
    return QFile::setPermissions(file, wanted);
}

} // namespace

QString IniStore::ReadIniValue(const QString &section, const QString &key,
                               const QString &defaultValue, const QString &file)
{
    // An empty file argument uses the last file named; if none was named yet, the path is empty
    // and the default comes back.
    const QString &path = useFile(file);
    const std::optional<QByteArray> stored =
        path.isEmpty() ? std::nullopt : reading(path).document.value(section, key);
    QString value = stored ? FromWindows1252(*stored) : defaultValue;
    // The profile functions deal in C strings.
    if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
        value.truncate(nul);
    // Values longer than kMaxValueLength are cut, as the profile functions' fixed buffers would
    // cut them.
    value.truncate(kMaxValueLength);
    return value;
}

bool IniStore::WriteIniValue(const QString &section, const QString &key, const QString &value,
                             const QString &file)
{
    const QString &path = useFile(file);
    const auto encodedValue = ToWindows1252(value);
    // Everything that would make the line read back differently is refused before the file is
    // touched.
    if (path.isEmpty() || !isStorableName(section, key) || !encodedValue
        || hasLineBreakOrNul(value))
        return false;
    return rewrite(path, [&](IniDocument &document) {
        document.setValue(section, key, *encodedValue);
        return true;
    });
}

bool IniStore::RemoveIniValue(const QString &section, const QString &key, const QString &file)
{
    const QString &path = useFile(file);
    if (path.isEmpty())
        return false;
    return rewrite(path, [&](IniDocument &document) { return document.removeKey(section, key); });
}

IniStore::FileState IniStore::IniFileState(const QString &file)
{
    return reading(useFile(file)).state;
}

QString IniStore::FileStateText(FileState state)
{
    switch (state) {
    case FileState::Read:
        // A file that was read has nothing to report, so Read gives an empty text.
        break;
    case FileState::Missing:
        return QStringLiteral("fehlt");
    case FileState::SymbolicLink:
        return QStringLiteral("ist eine symbolische Verknüpfung");
    case FileState::NotAFile:
        return QStringLiteral("ist keine Datei");
    case FileState::OtherOwner:
        return QStringLiteral("gehört einem anderen Benutzer");
    case FileState::TooLarge:
        return QStringLiteral("ist größer als %1 Bytes").arg(kMaxFileBytes);
    case FileState::Unreadable:
        return QStringLiteral("kann nicht gelesen werden");
    }
    return {};
}

const QString &IniStore::useFile(const QString &file)
{
    if (!file.isEmpty())
        m_lastIniFile = file;
    return m_lastIniFile;
}

const IniStore::Reading &IniStore::reading(const QString &path)
{
    // The cached document stays in use while the same path is asked for, so changes made by others
    // to that file show up only after the path changes or a rewrite reads it again.
    if (!m_reading || m_reading->path != path) {
        OwnFile file = ReadOwnFile(path, kMaxFileBytes);
        m_reading = Reading{path, file.status, IniDocument(file.content), file.identity};
    }
    return *m_reading;
}

// edit changes the document and says whether it changed anything. The file
// is read again for the write, so that what its user wrote into it since
// stays, but only when it is still the file read first: anything else now
// at the path was put there by someone else.
template <typename Edit>
bool IniStore::rewrite(const QString &path, Edit edit)
{
    const Reading &first = reading(path);
    if (LeftAlone(first.state))
        return false;
    OwnFile now = ReadOwnFile(path, kMaxFileBytes);
    // When anything else now stands at the path, for example a file put there in place of the one
    // first read, nothing is written.
    if (now.status != first.state || now.identity != first.identity)
        return false;
    IniDocument document(now.content);
    // An edit that has nothing to change, such as removing a key that is absent, counts as success
    // without any write.
    if (!edit(document))
        return true;
    // When the bytes came out the same, only the permissions may change, and the cache takes the
    // document just read.
    if (first.state == FileState::Read && document.content() == now.content) {
        const bool tightened = tightenUnchanged(path, document);
        m_reading->document = std::move(document);
        return tightened;
    }
    FileIdentity written;
    // The containing directory is made private before the file is replaced; written receives the
    // identity of the new file.
    if (!MakePrivatePath(QFileInfo(path).absolutePath())
        || !ReplaceFile(path, document.content(), modeFor(path, document), nullptr, &written))
        return false;
    // The cache takes the written text and its identity, so the next rewrite's identity check
    // matches this write.
    m_reading = Reading{path, FileState::Read, std::move(document), written};
    return true;
}
