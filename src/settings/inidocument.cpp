/*
 * Keeps an INI file's bytes as they are, together with an index of the lines that are section
 * headers or keys, so that lookups and edits work on positions in the text rather than on a parsed
 * copy. parse decides what one line is, and index runs it over every line to record each line's
 * start and length. sections and findKey walk that index, comparing names without regard to case.
 * setValue and removeKey splice the bytes and then rebuild the index, since every position after a
 * change moves. Added lines take the ending of the file's first line.
 */
#include "settings/inidocument.h"

#include "settings/windows1252.h"

#include <QLatin1StringView>
#include <algorithm>

namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

#ifdef Q_OS_WIN
constexpr char kNativeNewline[] = "\r\n";
#else
constexpr char kNativeNewline[] = "\n";
#endif

// What a line means to the profile functions.
struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QByteArrayView name;  // section or key name, trimmed
    QByteArrayView value; // value of a key, trimmed
};

ParsedLine parse(QByteArrayView text)
{
    // The mark is stripped from the start of any line, not only the first, so a header or key
    // behind a stray mark still counts.
    if (text.startsWith(kUtf8Bom))
        text = text.sliced(kUtf8Bom.size());
    const QByteArrayView line = text.trimmed();
    // A '[' line without any ']' is neither section nor key; text after the first ']' is ignored,
    // so "[ common ] junk" gives the section "common".
    if (line.startsWith('[')) {
        const qsizetype close = line.indexOf(']');
        if (close > 0)
            return {ParsedLine::Kind::Section, line.sliced(1, close - 1).trimmed(), {}};
        return {};
    }
    if (line.startsWith(';'))
        return {};
    // "  Limit = 500 ; MB" gives name "Limit" and value "500 ; MB", because nothing after the
    // value is taken as a comment. A line starting with '=' (equals at 0) names no key and is
    // skipped.
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return {};
    return {ParsedLine::Kind::Key, line.first(equals).trimmed(), line.sliced(equals + 1).trimmed()};
}

bool sameName(QByteArrayView stored, const QString &name)
{
    // Below 0x80 Windows-1252 is ASCII: most names compare without decoding.
    const bool ascii = std::all_of(stored.begin(), stored.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The ASCII test lets QLatin1StringView compare the bytes directly; only names with bytes from
    // 0x80 up are decoded first.
    if (ascii)
        return QLatin1StringView(stored).compare(name, Qt::CaseInsensitive) == 0;
    return FromWindows1252(stored.toByteArray()).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument::IniDocument(const QByteArray &content)
    : m_content(content)
{
    // For "a\r\nb\n" the first ending is "\r\n", and every added line gets it even where later
    // lines use "\n".
    const qsizetype newline = m_content.indexOf('\n');
    if (newline < 0)
        m_newline = kNativeNewline;
    else
        m_newline = newline > 0 && m_content[newline - 1] == '\r' ? "\r\n" : "\n";
    index();
}

// One pass over the text; only section and key lines are kept.
void IniDocument::index()
{
    m_entries.clear();
    qsizetype start = 0;
    while (start < m_content.size()) {
        // The entry's length leaves out "\n" and a "\r" before it, so textOf gives the bare line;
        // a last line without "\n" runs to the end of the text. next is always past start, so the
        // loop ends.
        qsizetype end = m_content.indexOf('\n', start);
        const qsizetype next = end < 0 ? m_content.size() : end + 1;
        if (end < 0)
            end = m_content.size();
        else if (end > start && m_content[end - 1] == '\r')
            --end;
        const ParsedLine parsed = parse(QByteArrayView(m_content).sliced(start, end - start));
        if (parsed.kind == ParsedLine::Kind::Section)
            m_entries.append({start, end - start, Entry::Kind::Section});
        else if (parsed.kind == ParsedLine::Kind::Key)
            m_entries.append({start, end - start, Entry::Kind::Key});
        start = next;
    }
}

QByteArrayView IniDocument::textOf(const Entry &entry) const
{
    return QByteArrayView(m_content).sliced(entry.start, entry.length);
}

qsizetype IniDocument::lineEnd(const Entry &entry) const
{
    const qsizetype newline = m_content.indexOf('\n', entry.start + entry.length);
    return newline < 0 ? m_content.size() : newline + 1;
}

std::optional<QByteArray> IniDocument::value(const QString &section, const QString &key) const
{
    // Only the first section of that name and its first matching key are read, as the profile
    // functions do.
    const QList<Section> found = sections(section);
    if (found.isEmpty())
        return std::nullopt;
    const qsizetype entry = findKey(found.first(), key);
    if (entry < 0)
        return std::nullopt;
    return parse(textOf(m_entries[entry])).value.toByteArray();
}

void IniDocument::setValue(const QString &section, const QString &key, const QByteArray &value)
{
    const QList<Section> found = sections(section);
    // An empty array when the key cannot be encoded; the callers in inistore.cpp refuse such keys
    // before they get here.
    const QByteArray encodedKey = ToWindows1252(key).value_or(QByteArray());
    if (found.isEmpty()) {
        insertLineAt(m_content.size(), '[' + ToWindows1252(section).value_or(QByteArray()) + ']');
        insertLineAt(m_content.size(), encodedKey + '=' + value);
        return;
    }
    const qsizetype entry = findKey(found.first(), key);
    if (entry >= 0) {
        // Keep the key as it is spelled in the file; only the value changes.
        const Entry &line = m_entries[entry];
        // The line is rebuilt as name, '=' and value, so spacing around '=' and anything before
        // the name on that line is not kept.
        replace(line.start, line.length, parse(textOf(line)).name.toByteArray() + '=' + value);
        return;
    }
    // After the section's last key (every entry up to the next section is
    // one), or after its header when it has none.
    insertLineAt(lineEnd(m_entries[found.first().end - 1]), encodedKey + '=' + value);
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const QList<Section> found = sections(section);
    QList<std::pair<qsizetype, qsizetype>> lines; // start and end, front to back
    for (const Section &each : found) {
        // Every entry from header+1 up to end is a key, because end is the next header of any
        // name.
        for (qsizetype entry = each.header + 1; entry < each.end; ++entry) {
            const Entry &line = m_entries[entry];
            if (sameName(parse(textOf(line)).name, key))
                lines.append({line.start, lineEnd(line)});
        }
    }
    // From the back, so that earlier positions stay valid.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        m_content.remove(it->first, it->second - it->first);
    // The index is rebuilt once, after all removals, and only when something was removed.
    if (!lines.isEmpty())
        index();
    return !lines.isEmpty();
}

// For entries [S common, K a, S other, K b, S COMMON, K c] and name "common" this gives {0,2} and
// {4,6}.
QList<IniDocument::Section> IniDocument::sections(const QString &name) const
{
    QList<Section> found;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].kind != Entry::Kind::Section)
            continue;
        // Any header, matching or not, closes a section still open before this header is checked
        // for a match itself.
        if (!found.isEmpty() && found.last().end < 0)
            found.last().end = i;
        if (sameName(parse(textOf(m_entries[i])).name, name))
            found.append({i, -1});
    }
    // The last match runs to the end of the index.
    if (!found.isEmpty() && found.last().end < 0)
        found.last().end = m_entries.size();
    return found;
}

// Returns the index into m_entries of the first key of that name, or -1 when the section has none.
qsizetype IniDocument::findKey(const Section &section, const QString &key) const
{
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        if (sameName(parse(textOf(m_entries[i])).name, key))
            return i;
    }
    return -1;
}

void IniDocument::insertLineAt(qsizetype position, const QByteArray &text)
{
    // A line inserted after a last line without an ending gives that line one.
    if (position == m_content.size() && !m_content.isEmpty() && !m_content.endsWith('\n')) {
        m_content += m_newline;
        // The insertion point moves past the ending just added, so the new line starts on a line
        // of its own.
        position = m_content.size();
    }
    replace(position, 0, text + m_newline);
}

void IniDocument::replace(qsizetype position, qsizetype length, const QByteArray &text)
{
    m_content.replace(position, length, text);
    // Every change rebuilds the index, so stored positions always match the bytes; this costs one
    // pass over the text per edit.
    index();
}
