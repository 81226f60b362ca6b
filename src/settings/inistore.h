#pragma once

#include "common/ownfile.h"
#include "settings/inidocument.h"

#include <QString>
#include <QStringView>
#include <optional>

// Said once at the start about a settings file that is left alone: %1 what
// IniStore::FileStateText says of it, %2 the file (last, as the status line
// cuts a long text).
inline constexpr QStringView kIniFileUnusedText = u"Die Einstellungsdatei %1 und bleibt unbenutzt: %2";

// The INI file access of the program, with the semantics of the Windows
// profile functions (see IniDocument). The file is 8-bit text in
// Windows-1252. A call with an empty file name uses the file of the previous
// call (LastIniFile), which belongs to this object.
//
// The file decides where the password goes, so it is read once, by one
// open that follows no link, and only when it is a regular file of the
// user's (or the administrator's) of at most kMaxFileBytes; the reads that
// follow take their values from that one reading. Any other file reads as
// empty and is never written. A write goes ahead only while the path still
// names the file that was read (or still nothing): a file put in its place
// meanwhile is refused, never merged into the user's settings.
class IniStore {
public:
    // Maximum characters a read returns, like a 32767-character buffer with
    // its terminating null.
    static constexpr qsizetype kMaxValueLength = 32766;
    // Far above any settings file (four short keys); a larger one is not
    // read, so that it can neither fill the memory nor hold up the start.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // How a file stood when it was read: Read, Missing (the first write
    // makes it) or one of the kinds that are left alone.
    using FileState = OwnFile::Status;

    // The value of key in section of file, or defaultValue when the file,
    // the section or the key is missing or the file cannot be used.
    QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                         const QString &file);

    // Stores value under key in section, creating the file (and its folder),
    // the section and the key as needed. The file is replaced atomically.
    // Returns whether the value is in the file now: false when the file
    // cannot be used, has been replaced since it was read, or cannot be
    // written, or when a name or the value cannot be stored as such (a line
    // break, a character outside Windows-1252, a key with "=", a section
    // with "]").
    bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                       const QString &file);

    // Removes key from section. Returns whether the key is gone now (true
    // when there was none; the file is then left untouched).
    bool RemoveIniValue(const QString &section, const QString &key, const QString &file);

    const QString &LastIniFile() const { return m_lastIniFile; }

    // How file stood when this object read it (reading it now unless it is
    // the file read last).
    FileState IniFileState(const QString &file);
    // A file is there but left alone: neither read nor written.
    static bool LeftAlone(FileState state)
    {
        return state != FileState::Read && state != FileState::Missing;
    }
    // What is wrong with a file in that state, in German, to follow
    // "Die Einstellungsdatei ..." ("fehlt", "ist keine Datei", ...); empty
    // for Read.
    static QString FileStateText(FileState state);

private:
    struct Reading {
        QString path;
        FileState state = FileState::Missing;
        IniDocument document; // empty unless the file was read
        // The file read; nothing when there was none.
        std::optional<FileIdentity> identity;
    };

    const QString &useFile(const QString &file);
    const Reading &reading(const QString &path);
    template <typename Edit>
    bool rewrite(const QString &path, Edit edit);

    QString m_lastIniFile;
    std::optional<Reading> m_reading;
};
