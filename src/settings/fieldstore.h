#pragma once

#include "settings/clock.h"
#include "settings/fields.h"
#include "settings/inistore.h"
#include "settings/secretstore.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Status texts of the settings fields. %1 is the file name.
inline constexpr QStringView kSettingsNotSavedText = u"Einstellungen konnten nicht gespeichert werden: %1";
inline constexpr QStringView kPasswordInSettingsFileText = u"Passwort wird in der Einstellungsdatei gespeichert";
inline constexpr QStringView kWaitingForKeyringText = u"Warte auf den Schlüsselbund ...";
// The settings file names an entry the secret store does not hold: a copy
// moved to another computer, or another keyring.
inline constexpr QStringView kPasswordMissingText = u"Das Passwort dieser Einstellungsdatei fehlt im Schlüsselbund";
// %1: why, e.g. "enthält einen Zeilenumbruch".
inline constexpr QStringView kPasswordUnusableText = u"Das Passwort im Schlüsselbund %1 und wird nicht verwendet";

// The four text fields of the main window (0 domain name, 1 limit in MB,
// 2 login, 3 password) in their stores. Fields 0 to 2 are kept scrambled in
// section "common" of the INI file under their index. The password is kept
// in the secret store under an entry of this INI file's own; only when the
// store does not take it does it go, scrambled, to the INI key "3", and the
// status line says so once per run. A key "3" found while the secret store
// answers is either left from an older version or a fallback newer than
// what the store holds, so it moves into the store and leaves the file once
// the store is seen to hold it.
//
// The entry is named by an id written into the INI file (key
// "PasswordEntry") when the password first goes to the store, so that it
// travels with the file: a portable copy moved elsewhere finds it again.
// Entries of earlier versions, named after the file's path or shared by all
// copies, are taken over once.
//
// A store that did not answer says nothing about the password: until it
// has answered (or the file holds a copy), the password is unknown, and an
// empty field is then not taken as "no password".
class FieldStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kSection = QStringLiteral("common");
    static inline const QString kPasswordEntryKey = QStringLiteral("PasswordEntry");
    // A save the store has not answered in this time goes to the file: the
    // program may be about to end.
    static constexpr std::chrono::milliseconds kStoreTimeout{3000};

    struct LoadOutcome {
        QString text;       // the field's text
        QString statusText; // for the status line; empty when nothing is to be said
    };
    struct SaveOutcome {
        bool saved = true;
        QString failedFile;                  // when not saved: the file that could not be written
        bool passwordInSettingsFile = false; // the password went to the INI file
        QString statusText;                  // for the status line; empty when nothing is to be said
    };
    using PasswordRead = std::function<void(const LoadOutcome &loaded, SecretStore::Result store)>;
    using PasswordSaved = std::function<void(const SaveOutcome &saved)>;

    FieldStore(IniStore &ini, SecretStore &secrets, const Clock &clock, const QString &iniPath,
               QObject *parent = nullptr);
    // A password save still waiting for the store goes to the file.
    ~FieldStore() override;

    // The fields kept in the INI file, 0 to 2; other indexes give an empty
    // field and save nothing.
    LoadOutcome LoadField(int index);
    SaveOutcome SaveField(int index, const QString &text);

    // Asks the store once for this file's password and makes sense of the
    // answer: done gets the field (the file's copy first) and what the store
    // said. Moving a file copy or an older entry into this file's entry goes
    // on afterwards; what the status line should learn of it comes through
    // statusChanged().
    void ReadPassword(PasswordRead done);
    // Saves the password into the store, or into the file when the store
    // does not take it within kStoreTimeout. done runs once, always later.
    void SavePassword(const QString &text, PasswordSaved done);

    // Whether the password is known: the store has answered, or the file
    // holds a copy, or the user has saved one.
    bool PasswordKnown() const { return m_passwordKnown; }
    // A password save has not ended yet.
    bool SavesPending() const { return !m_saves.empty(); }

    const QString &IniPath() const { return m_iniPath; }
    // This file's entry in the secret store; empty until the password first
    // went there.
    QString PasswordEntry();
    // The entry of versions that named it after the settings file's path.
    static QString PathEntryOf(const QString &iniPath);

signals:
    void statusChanged(const QString &text);
    // The last pending password save has ended.
    void savesFinished();

private:
    struct PendingSave;

    QString readScrambled(int index);
    bool writeScrambled(int index, const QString &text);
    std::optional<QString> passwordFromFile();
    void readEntries(QStringList entries, PasswordRead done);
    void takeAnswer(const QString &entry, QStringList laterEntries, SecretStore::Result result,
                    const QString &text, const PasswordRead &done);
    void moveIntoEntry(const QString &password, const QString &oldEntry,
                       std::function<void(bool moved)> done);
    void storeAndCheck(const QString &password, std::function<void(bool held)> done);
    bool recordEntry(bool holdsPassword);
    void startSave(const std::shared_ptr<PendingSave> &save);
    void endSave(const std::shared_ptr<PendingSave> &save, const SaveOutcome &outcome);
    SaveOutcome saveToFile(const QString &text);
    SaveOutcome notSaved();
    void say(const QString &statusText);
    QString fallbackNotice();
    QString newEntry();
    const QString &entryId();

    IniStore &m_ini;
    SecretStore &m_secrets;
    const Clock &m_clock;
    QString m_iniPath;
    std::optional<QString> m_entryId; // from the file, or made for the first password
    std::vector<std::shared_ptr<PendingSave>> m_saves;
    bool m_passwordKnown = false;
    bool m_fallbackNoticeGiven = false;
};
