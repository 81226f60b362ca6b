#pragma once

#include <QString>

// The INI file access of the program, with the semantics of the Windows
// profile functions (see IniDocument). The file is 8-bit text in
// Windows-1252. A call with an empty file name uses the file of the previous
// call (LastIniFile), which belongs to this object.
class IniStore {
public:
    // Maximum characters a read returns, like a 32767-character buffer with
    // its terminating null.
    static constexpr qsizetype kMaxValueLength = 32766;

    // The value of key in section of file, or defaultValue when the file,
    // the section or the key is missing or the file cannot be read.
    QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                         const QString &file);

    // Stores value under key in section, creating the file (and its folder),
    // the section and the key as needed. The file is replaced atomically.
    // Returns whether the value is in the file now: false when the file
    // cannot be read or written, or when a name or the value cannot be
    // stored as such (a line break, a character outside Windows-1252, a key
    // with "=", a section with "]").
    bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                       const QString &file);

    // Removes key from section. Returns whether the key is gone now (true
    // when there was none; the file is then left untouched).
    bool RemoveIniValue(const QString &section, const QString &key, const QString &file);

    const QString &LastIniFile() const { return m_lastIniFile; }

private:
    const QString &useFile(const QString &file);

    QString m_lastIniFile;
};
