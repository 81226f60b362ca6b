#include "settings/inidocument.h"

#include "settings/windows1252.h"

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

#ifdef Q_OS_WIN
constexpr char kNativeNewline[] = "\r\n";
#else
constexpr char kNativeNewline[] = "\n";
#endif

// What a line means to the profile functions.
struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QByteArray name;  // section or key name, trimmed
    QByteArray value; // value of a key, trimmed
};

ParsedLine parse(QByteArray text)
{
    if (text.startsWith(kUtf8Bom))
        text.remove(0, sizeof(kUtf8Bom) - 1);
    const QByteArray line = text.trimmed();
    if (line.startsWith('[')) {
        const qsizetype close = line.indexOf(']');
        if (close > 0)
            return {ParsedLine::Kind::Section, line.mid(1, close - 1).trimmed(), {}};
        return {};
    }
    if (line.startsWith(';'))
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return {};
    return {ParsedLine::Kind::Key, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
}

bool sameName(const QByteArray &stored, const QString &name)
{
    return FromWindows1252(stored).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument::IniDocument(const QByteArray &content)
{
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newline = content.indexOf('\n', start);
        if (newline < 0) {
            m_lines.append({content.mid(start), {}});
            break;
        }
        const bool crlf = newline > start && content[newline - 1] == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        m_lines.append({content.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        if (m_newline.isEmpty())
            m_newline = m_lines.last().ending;
        start = newline + 1;
    }
    if (m_newline.isEmpty())
        m_newline = kNativeNewline;
}

std::optional<QByteArray> IniDocument::value(const QString &section, const QString &key) const
{
    const QList<Section> found = sections(section);
    if (found.isEmpty())
        return std::nullopt;
    const qsizetype line = findKey(found.first(), key);
    if (line < 0)
        return std::nullopt;
    return parse(m_lines[line].text).value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QByteArray &value)
{
    const QList<Section> found = sections(section);
    const QByteArray encodedKey = ToWindows1252(key).value_or(QByteArray());
    if (found.isEmpty()) {
        insertLine(m_lines.size(), '[' + ToWindows1252(section).value_or(QByteArray()) + ']');
        insertLine(m_lines.size(), encodedKey + '=' + value);
        return;
    }
    const qsizetype line = findKey(found.first(), key);
    if (line >= 0) {
        // Keep the key as it is spelled in the file; only the value changes.
        m_lines[line].text = parse(m_lines[line].text).name + '=' + value;
        return;
    }
    insertLine(lastKeyLine(found.first()) + 1, encodedKey + '=' + value);
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    bool removed = false;
    const QList<Section> found = sections(section);
    // From the back, so that earlier indexes stay valid.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        for (qsizetype line = it->end - 1; line > it->header; --line) {
            const ParsedLine parsed = parse(m_lines[line].text);
            if (parsed.kind == ParsedLine::Kind::Key && sameName(parsed.name, key)) {
                m_lines.removeAt(line);
                removed = true;
            }
        }
    }
    return removed;
}

QByteArray IniDocument::content() const
{
    QByteArray content;
    for (const Line &line : m_lines)
        content += line.text + line.ending;
    return content;
}

QList<IniDocument::Section> IniDocument::sections(const QString &name) const
{
    QList<Section> found;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = parse(m_lines[i].text);
        if (parsed.kind != ParsedLine::Kind::Section)
            continue;
        if (!found.isEmpty() && found.last().end < 0)
            found.last().end = i;
        if (sameName(parsed.name, name))
            found.append({i, -1});
    }
    if (!found.isEmpty() && found.last().end < 0)
        found.last().end = m_lines.size();
    return found;
}

qsizetype IniDocument::findKey(const Section &section, const QString &key) const
{
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const ParsedLine parsed = parse(m_lines[i].text);
        if (parsed.kind == ParsedLine::Kind::Key && sameName(parsed.name, key))
            return i;
    }
    return -1;
}

qsizetype IniDocument::lastKeyLine(const Section &section) const
{
    qsizetype last = section.header;
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        if (parse(m_lines[i].text).kind == ParsedLine::Kind::Key)
            last = i;
    }
    return last;
}

void IniDocument::insertLine(qsizetype at, const QByteArray &text)
{
    // A line inserted after a last line without an ending gives that line one.
    if (at > 0 && at == m_lines.size() && m_lines.last().ending.isEmpty())
        m_lines.last().ending = m_newline;
    m_lines.insert(at, {text, m_newline});
}
