#include "settings/fieldstore.h"

#include "settings/scramble.h"

#include <QDir>

namespace {

bool isField(int index)
{
    return index >= 0 && index <= FieldStore::kPasswordIndex;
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
{
}

FieldStore::LoadOutcome FieldStore::LoadField(int index)
{
    if (!isField(index))
        return {};
    if (index == kPasswordIndex)
        return loadPassword();
    return {readScrambled(index), {}};
}

FieldStore::SaveOutcome FieldStore::SaveField(int index, const QString &text)
{
    if (!isField(index))
        return {false, {}, false, {}};
    if (index == kPasswordIndex)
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

FieldStore::LoadOutcome FieldStore::loadPassword()
{
    const QString stored = m_ini.ReadIniValue(kSection, keyOf(kPasswordIndex), QString(), m_iniPath);
    const QString inFile = ScrambleField(stored, false, m_clock);
    QString inStore;
    const SecretStore::Result read = m_secrets.readPassword(inStore);
    if (read == SecretStore::Result::Unavailable)
        return {inFile, stored.isEmpty() ? QString() : fallbackNotice()};
    if (stored.isEmpty())
        return {read == SecretStore::Result::Ok ? inStore : QString(), {}};
    const SecretStore::Result moved = inFile.isEmpty() ? m_secrets.deletePassword()
                                                       : m_secrets.writePassword(inFile);
    if (moved != SecretStore::Result::Ok)
        return {inFile, fallbackNotice()};
    if (!m_ini.RemoveIniValue(kSection, keyOf(kPasswordIndex), m_iniPath))
        return {inFile, notSaved().statusText};
    return {inFile, {}};
}

FieldStore::SaveOutcome FieldStore::savePassword(const QString &text)
{
    const SecretStore::Result stored = text.isEmpty() ? m_secrets.deletePassword()
                                                      : m_secrets.writePassword(text);
    if (stored == SecretStore::Result::Ok) {
        // No copy may stay behind in the file: it would be moved back into
        // the store at the next start.
        if (!m_ini.RemoveIniValue(kSection, keyOf(kPasswordIndex), m_iniPath))
            return notSaved();
        return {};
    }
    if (!writeScrambled(kPasswordIndex, text))
        return notSaved();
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
