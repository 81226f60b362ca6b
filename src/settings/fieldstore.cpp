#include "settings/fieldstore.h"

#include "settings/scramble.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

namespace {

using Result = SecretStore::Result;

// The fields the INI file holds; the password has a store of its own.
bool isFileField(int index)
{
    return index >= DomainField && index < PasswordField;
}

QString keyOf(int index)
{
    return QString::number(index);
}

// Entries named by id; the prefix keeps them apart from the path-named
// entries of earlier versions ("password:/...").
const QString kEntryPrefix = QStringLiteral("password-id:");

// The store has said what it holds.
bool isAnswer(Result result)
{
    return result == Result::Ok || result == Result::NotFound;
}

} // namespace

struct FieldStore::PendingSave {
    QString text;
    std::vector<PasswordSaved> done;
    QString fileCopyAtStart; // key "3" as stored when the save started
    QTimer timer;
    bool ended = false;
};

FieldStore::FieldStore(IniStore &ini, SecretStore &secrets, const Clock &clock,
                       const QString &iniPath, QObject *parent)
    : QObject(parent)
    , m_ini(ini)
    , m_secrets(secrets)
    , m_clock(clock)
    , m_iniPath(iniPath)
{
}

// Ending the program does not wait longer for the store: what the user
// saved must not be lost, so it goes to the file, from where the next start
// moves it into the store.
FieldStore::~FieldStore()
{
    for (const std::shared_ptr<PendingSave> &save : m_saves)
        writeScrambled(PasswordField, save->text);
}

FieldStore::LoadOutcome FieldStore::LoadField(int index)
{
    if (!isFileField(index))
        return {};
    return {readScrambled(index), {}};
}

FieldStore::SaveOutcome FieldStore::SaveField(int index, const QString &text)
{
    if (!isFileField(index))
        return {false, {}, false, {}};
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

// Read when first needed: a check given every field on its command line
// touches neither the file nor the store.
const QString &FieldStore::entryId()
{
    if (!m_entryId) {
        const QUuid id(
            m_ini.ReadIniValue(kSection, kPasswordEntryKey, QString(), m_iniPath).trimmed());
        m_entryId = id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
    }
    return *m_entryId;
}

QString FieldStore::PasswordEntry()
{
    return entryId().isEmpty() ? QString() : kEntryPrefix + entryId();
}

QString FieldStore::newEntry()
{
    if (entryId().isEmpty())
        m_entryId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return PasswordEntry();
}

QString FieldStore::PathEntryOf(const QString &iniPath)
{
    const QFileInfo file(iniPath);
    // The folder as the file system knows it, so that a link to it names
    // the same entry.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return QStringLiteral("password:")
           + QDir(folder.isEmpty() ? file.absolutePath() : folder).filePath(file.fileName());
}

void FieldStore::ReadPassword(PasswordRead done)
{
    // Without an id of its own yet, the file's password may still sit in an
    // entry of an earlier version.
    readEntries(entryId().isEmpty() ? QStringList{PathEntryOf(m_iniPath), kSharedPasswordEntry}
                                    : QStringList{PasswordEntry()},
                std::move(done));
}

void FieldStore::readEntries(QStringList entries, PasswordRead done)
{
    const QString entry = entries.takeFirst();
    m_secrets.read(entry, this,
                   [this, entry, entries, done = std::move(done)](Result result,
                                                                  const QString &text) {
                       takeAnswer(entry, entries, result, text, done);
                   });
}

void FieldStore::takeAnswer(const QString &entry, QStringList laterEntries, Result result,
                            const QString &text, const PasswordRead &done)
{
    const std::optional<QString> inFile = passwordFromFile();
    if (result == Result::NotFound && !laterEntries.isEmpty() && !inFile)
        return readEntries(laterEntries, done);
    if (!isAnswer(result) && result != Result::Unusable) {
        if (!inFile)
            return done({}, result);
        m_passwordKnown = true;
        return done({*inFile, fallbackNotice()}, result);
    }
    if (inFile) {
        m_passwordKnown = true;
        done({*inFile, {}}, result);
        return moveIntoEntry(*inFile, result == Result::Ok ? entry : QString(),
                             [this](bool moved) {
                                 if (!moved)
                                     say(fallbackNotice());
                             });
    }
    if (result == Result::Unusable)
        return done({{}, kPasswordUnusableText.toString().arg(text)}, result);
    m_passwordKnown = true;
    if (result == Result::NotFound)
        return done({{}, entryId().isEmpty() ? QString() : kPasswordMissingText.toString()}, result);
    done({text, {}}, result);
    // An entry of an earlier version is taken over, and goes once the
    // file's own entry holds the password.
    if (entry != PasswordEntry())
        moveIntoEntry(text, entry, [](bool) {});
}

// The password (from the file's copy or an old entry) into this file's
// entry. The file's copy and the old entry go only once the store is seen
// to hold it: a store that takes a write and loses it must not cost the
// password.
void FieldStore::moveIntoEntry(const QString &password, const QString &oldEntry,
                               std::function<void(bool moved)> done)
{
    const QString fileCopy = m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
    storeAndCheck(password, [this, password, oldEntry, fileCopy,
                             done = std::move(done)](bool held) {
        if (!held)
            return done(false);
        if (!recordEntry(!password.isEmpty()))
            return say(notSaved().statusText);
        // Unless a save since has put a newer copy there.
        const QString nowInFile =
            m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
        if (!fileCopy.isEmpty() && nowInFile == fileCopy
            && !m_ini.RemoveIniValue(kSection, keyOf(PasswordField), m_iniPath))
            return say(notSaved().statusText);
        if (oldEntry.isEmpty() || oldEntry == PasswordEntry())
            return done(true);
        m_secrets.remove(oldEntry, this, [done](Result, const QString &) { done(true); });
    });
}

// Stores the password (or, when empty, removes it) and reads it back. A
// password cleared takes the entry of an earlier version along, so that the
// next start cannot take over an old password from there. One call after
// the other: the store answers a call behind a pending one with NoAnswer.
void FieldStore::storeAndCheck(const QString &password, std::function<void(bool held)> done)
{
    if (password.isEmpty()) {
        const QString entry = entryId().isEmpty() ? PathEntryOf(m_iniPath) : PasswordEntry();
        m_secrets.remove(entry, this, [this, entry, done](Result removed, const QString &) {
            if (removed != Result::Ok)
                return done(false);
            m_secrets.read(entry, this, [this, entry, done](Result read, const QString &) {
                if (read != Result::NotFound)
                    return done(false);
                const QString earlier = PathEntryOf(m_iniPath);
                if (entry == earlier)
                    return done(true);
                m_secrets.remove(earlier, this, [done](Result, const QString &) { done(true); });
            });
        });
        return;
    }
    const QString entry = newEntry();
    m_secrets.write(entry, password, this,
                    [this, entry, password, done](Result written, const QString &) {
                        if (written != Result::Ok)
                            return done(false);
                        m_secrets.read(entry, this,
                                       [password, done](Result read, const QString &text) {
                                           done(read == Result::Ok && text == password);
                                       });
                    });
}

// The file names the entry while the entry holds a password.
bool FieldStore::recordEntry(bool holdsPassword)
{
    if (holdsPassword)
        return m_ini.WriteIniValue(kSection, kPasswordEntryKey, entryId(), m_iniPath);
    if (!m_ini.RemoveIniValue(kSection, kPasswordEntryKey, m_iniPath))
        return false;
    m_entryId = QString();
    return true;
}

std::optional<QString> FieldStore::passwordFromFile()
{
    const QString stored = m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
    if (stored.isEmpty())
        return std::nullopt;
    return ScrambleField(stored, false, m_clock);
}

void FieldStore::SavePassword(const QString &text, PasswordSaved done)
{
    // A field that was never filled because the store has not answered:
    // the user cleared nothing, and the stored password must stay.
    if (text.isEmpty() && !m_passwordKnown) {
        QMetaObject::invokeMethod(this, [done] { done({}); }, Qt::QueuedConnection);
        return;
    }
    for (const std::shared_ptr<PendingSave> &save : m_saves) {
        if (save->text == text) {
            save->done.push_back(std::move(done));
            return;
        }
    }
    auto save = std::make_shared<PendingSave>();
    save->text = text;
    save->done.push_back(std::move(done));
    save->fileCopyAtStart =
        m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
    m_saves.push_back(save);
    startSave(save);
}

void FieldStore::startSave(const std::shared_ptr<PendingSave> &save)
{
    save->timer.setSingleShot(true);
    connect(&save->timer, &QTimer::timeout, this,
            [this, weak = std::weak_ptr<PendingSave>(save)] {
                if (const std::shared_ptr<PendingSave> timedOut = weak.lock())
                    endSave(timedOut, saveToFile(timedOut->text));
            });
    save->timer.start(kStoreTimeout);
    storeAndCheck(save->text, [this, save](bool held) {
        if (save->ended)
            return;
        if (!held)
            return endSave(save, saveToFile(save->text));
        m_passwordKnown = true;
        if (!recordEntry(!save->text.isEmpty()))
            return endSave(save, notSaved());
        // No copy may stay behind in the file, or the next start would move
        // it back; one that a later save put there is newer and stays.
        const QString nowInFile =
            m_ini.ReadIniValue(kSection, keyOf(PasswordField), QString(), m_iniPath);
        if (!nowInFile.isEmpty() && nowInFile == save->fileCopyAtStart
            && !m_ini.RemoveIniValue(kSection, keyOf(PasswordField), m_iniPath))
            return endSave(save, notSaved());
        endSave(save, {});
    });
}

void FieldStore::endSave(const std::shared_ptr<PendingSave> &save, const SaveOutcome &outcome)
{
    if (save->ended)
        return;
    save->ended = true;
    save->timer.stop();
    std::erase(m_saves, save);
    for (const PasswordSaved &done : save->done)
        done(outcome);
    if (m_saves.empty())
        emit savesFinished();
}

FieldStore::SaveOutcome FieldStore::saveToFile(const QString &text)
{
    if (!writeScrambled(PasswordField, text))
        return notSaved();
    m_passwordKnown = true;
    return {true, {}, true, fallbackNotice()};
}

void FieldStore::say(const QString &statusText)
{
    if (!statusText.isEmpty())
        emit statusChanged(statusText);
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
