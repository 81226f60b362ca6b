#include "settings/fieldstore.h"

#include "settings/scramble.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isField(int index)
{
    return index >= 0 && index < kFieldCount;
}

QString keyOf(int index)
{
    return QString::number(index);
}

} // namespace

FieldStore::FieldStore(IniStore &ini, SecretStore &secrets, const Clock &clock,
                       const QString &iniPath)
    : m_ini(ini)
    , m_secrets(secrets)
    , m_clock(clock)
    , m_iniPath(iniPath)
    , m_entry(PasswordEntryOf(iniPath))
{
}

FieldStore::LoadOutcome FieldStore::LoadField(int index)
{
    if (!isField(index))
        return {};
    if (index == PasswordField) {
        QString inStore;
        const SecretStore::Result read = m_secrets.readPassword(m_entry, inStore);
        return TakePasswordAnswer(read, inStore);
    }
    return {readScrambled(index), {}};
}

FieldStore::SaveOutcome FieldStore::SaveField(int index, const QString &text)
{
    if (!isField(index))
        return {false, {}, false, {}};
    if (index == PasswordField)
        return savePassword(text);
    return writeScrambled(index, text) ? SaveOutcome{} : notSaved();
}

QString FieldStore::readScrambled(int index)
{
    const QString stored = m_ini.ReadIniValue(kSection, keyOf(index), QString(), m_iniPath);
    return ScrambleField(stored, false, m_clock);
}

bool FieldStore::writeScrambled(int index, const QString &text)
{
    return m_ini.WriteIniValue(kSection, keyOf(index), ScrambleField(text, true, m_clock),
                               m_iniPath);
}

FieldStore::LoadOutcome FieldStore::TakePasswordAnswer(SecretStore::Result read,
                                                       const QString &inStore)
{
    const std::optional<QString> inFile = passwordFromFile();
    if (read == SecretStore::Result::NoAnswer || read == SecretStore::Result::Unavailable) {
        if (!inFile)
            return {};
        m_passwordKnown = true;
        return {*inFile, fallbackNotice()};
    }
    m_passwordKnown = true;
    if (inFile)
        return moveFromFile(*inFile);
    if (read == SecretStore::Result::Ok)
        return {inStore, {}};
    return {takeOverSharedEntry(), {}};
}

QString FieldStore::PasswordEntryOf(const QString &iniPath)
{
    const QFileInfo file(iniPath);
    // The folder as the file system knows it, so that a link to it names
    // the same entry.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return QStringLiteral("password:")
           + QDir(folder.isEmpty() ? file.absolutePath() : folder).filePath(file.fileName());
}

std::optional<QString> FieldStore::passwordFromFile()
{
    const QString stored = m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
    if (stored.isEmpty())
        return std::nullopt;
    return ScrambleField(stored, false, m_clock);
}

// The key leaves the file only once the store is seen to hold its value:
// a store that takes a write and loses it must not cost the password.
FieldStore::LoadOutcome FieldStore::moveFromFile(const QString &inFile)
{
    const SecretStore::Result moved = inFile.isEmpty() ? m_secrets.deletePassword(m_entry)
                                                       : m_secrets.writePassword(m_entry, inFile);
    if (moved != SecretStore::Result::Ok || !storeHolds(m_entry, inFile))
        return {inFile, fallbackNotice()};
    if (!m_ini.RemoveIniValue(kSection, keyOf(PasswordField), m_iniPath))
        return {inFile, notSaved().statusText};
    return {inFile, {}};
}

// Older versions kept one entry for every installation of the user. The
// first installation to find it takes it over and removes it, so that the
// next one does not take a password that is not its own for good.
QString FieldStore::takeOverSharedEntry()
{
    QString shared;
    if (m_secrets.readPassword(kSharedPasswordEntry, shared) != SecretStore::Result::Ok)
        return {};
    if (m_secrets.writePassword(m_entry, shared) == SecretStore::Result::Ok
        && storeHolds(m_entry, shared))
        m_secrets.deletePassword(kSharedPasswordEntry);
    return shared;
}

bool FieldStore::storeHolds(const QString &entry, const QString &password)
{
    QString inStore;
    const SecretStore::Result read = m_secrets.readPassword(entry, inStore);
    if (password.isEmpty())
        return read == SecretStore::Result::NotFound;
    return read == SecretStore::Result::Ok && inStore == password;
}

FieldStore::SaveOutcome FieldStore::savePassword(const QString &text)
{
    // A field that was never filled because the store has not answered:
    // the user cleared nothing, and the stored password must stay.
    if (text.isEmpty() && !m_passwordKnown)
        return {};
    const SecretStore::Result stored = text.isEmpty() ? m_secrets.deletePassword(m_entry)
                                                      : m_secrets.writePassword(m_entry, text);
    if (stored == SecretStore::Result::Ok) {
        m_passwordKnown = true;
        // No copy may stay behind in the file: it would be moved back into
        // the store at the next start.
        if (!m_ini.RemoveIniValue(kSection, keyOf(PasswordField), m_iniPath))
            return notSaved();
        return {};
    }
    if (!writeScrambled(PasswordField, text))
        return notSaved();
    m_passwordKnown = true;
    return {true, {}, true, fallbackNotice()};
}

FieldStore::SaveOutcome FieldStore::notSaved()
{
    const QString file = QDir::toNativeSeparators(m_iniPath);
    return {false, file, false, kSettingsNotSavedText.toString().arg(file)};
}

QString FieldStore::fallbackNotice()
{
    if (m_fallbackNoticeGiven)
        return {};
    m_fallbackNoticeGiven = true;
    return kPasswordInSettingsFileText.toString();
}
