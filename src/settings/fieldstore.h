#pragma once

#include "settings/clock.h"
#include "settings/fields.h"
#include "settings/inistore.h"
#include "settings/secretstore.h"

#include <QString>
#include <QStringView>

#include <optional>

// Status texts of the settings fields. %1 is the file name.
inline constexpr QStringView kSettingsNotSavedText = u"Einstellungen konnten nicht gespeichert werden: %1";
inline constexpr QStringView kPasswordInSettingsFileText = u"Passwort wird in der Einstellungsdatei gespeichert";

inline constexpr QStringView kWaitingForKeyringText = u"Warte auf den Schlüsselbund ...";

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
// A store that did not answer says nothing about the password: until it
// has answered (or the file holds a copy), the password is unknown, and an
// empty field is then not taken as "no password".
class FieldStore {
public:
    static constexpr int kPasswordIndex = 3;
    static inline const QString kSection = QStringLiteral("common");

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

    FieldStore(IniStore &ini, SecretStore &secrets, const Clock &clock, const QString &iniPath);

    // Indexes outside 0 to 3 give an empty field and save nothing. The
    // password is read from the store synchronously (see PasswordLoader for
    // the window's way).
    LoadOutcome LoadField(int index);
    SaveOutcome SaveField(int index, const QString &text);

    // The password field from the store's answer to a read of
    // PasswordEntry(): moves a copy from the file into the store, or an
    // entry of the shared old form into this file's entry.
    LoadOutcome TakePasswordAnswer(SecretStore::Result read, const QString &inStore);
    // Whether the password is known: the store has answered, or the file
    // holds a copy, or the user has saved one.
    bool PasswordKnown() const { return m_passwordKnown; }

    const QString &IniPath() const { return m_iniPath; }
    // The secret store's entry of this INI file.
    const QString &PasswordEntry() const { return m_entry; }
    static QString PasswordEntryOf(const QString &iniPath);

private:
    QString readScrambled(int index);
    bool writeScrambled(int index, const QString &text);
    std::optional<QString> passwordFromFile();
    LoadOutcome moveFromFile(const QString &inFile);
    QString takeOverSharedEntry();
    bool storeHolds(const QString &entry, const QString &password);
    SaveOutcome savePassword(const QString &text);
    SaveOutcome notSaved();
    QString fallbackNotice();

    IniStore &m_ini;
    SecretStore &m_secrets;
    const Clock &m_clock;
    QString m_iniPath;
    QString m_entry;
    bool m_passwordKnown = false;
    bool m_fallbackNoticeGiven = false;
};
