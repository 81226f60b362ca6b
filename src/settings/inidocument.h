#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The text of one INI file, edited the way the Windows profile functions
// edit it: section and key names compare without regard to case, the first
// of duplicate sections or keys is the one that counts, values are kept as
// stored (no quotes, escapes or inline comments are interpreted), and a
// change rewrites only the line it concerns. Every other byte - comments,
// blank lines, lines that are no key, binary junk, the line endings - stays.
//
// Names and values are the file's 8-bit text; names are compared after
// decoding as Windows-1252.
class IniDocument {
public:
    explicit IniDocument(const QByteArray &content = {});

    std::optional<QByteArray> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QByteArray &value);
    // Removes every line of key in every section of that name, so that no
    // older duplicate comes to light afterwards. Returns whether any was removed.
    bool removeKey(const QString &section, const QString &key);

    QByteArray content() const;

private:
    struct Line {
        QByteArray text;   // without its line ending
        QByteArray ending; // "\r\n", "\n" or empty for a last line without one
    };
    struct Section {
        qsizetype header;  // index of the header line
        qsizetype end;     // one past its last line
    };

    QList<Section> sections(const QString &name) const;
    qsizetype findKey(const Section &section, const QString &key) const;
    qsizetype lastKeyLine(const Section &section) const;
    void insertLine(qsizetype at, const QByteArray &text);

    QList<Line> m_lines;
    // The ending of the file's first line, for lines added to it: in a file
    // with mixed endings the first line says how it was written; a file
    // without any line ending gets the platform's.
    QByteArray m_newline;
};
