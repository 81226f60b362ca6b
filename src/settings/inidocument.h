#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
//
// The text is kept as it is, with an index of its section and key lines
// made once: a file of nothing but line breaks costs no more than its size,
// and reading a value does not go through the text again.
class IniDocument {
public:
    explicit IniDocument(const QByteArray &content = {});

    std::optional<QByteArray> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QByteArray &value);
    // Removes every line of key in every section of that name, so that no
    // older duplicate comes to light afterwards. Returns whether any was removed.
    bool removeKey(const QString &section, const QString &key);

    const QByteArray &content() const { return m_content; }

private:
    // A line that means something to the profile functions.
    struct Entry {
        enum class Kind : quint8 { Section, Key };
        qsizetype start;  // of the line in the text
        qsizetype length; // of the line without its ending
        Kind kind;
    };
    struct Section {
        qsizetype header; // index of its header entry
        qsizetype end;    // one past its last entry
    };

    void index();
    QByteArrayView textOf(const Entry &entry) const;
    // Where the line of entry ends, its line ending included.
    qsizetype lineEnd(const Entry &entry) const;
    QList<Section> sections(const QString &name) const;
    qsizetype findKey(const Section &section, const QString &key) const;
    // Inserts a line of text at position, the start of a line or the end
    // of the text.
    void insertLineAt(qsizetype position, const QByteArray &text);
    void replace(qsizetype position, qsizetype length, const QByteArray &text);

    QByteArray m_content;
    QList<Entry> m_entries;
    // The ending of the file's first line, for lines added to it: in a file
    // with mixed endings the first line says how it was written; a file
    // without any line ending gets the platform's.
    QByteArray m_newline;
};
