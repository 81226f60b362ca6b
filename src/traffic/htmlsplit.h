#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// One part of an html text split at "<" (the "<" itself is consumed).
struct HtmlPart {
    bool hasTag = false; // the part holds a ">"
    QStringView tag;     // before the first ">" (without "<" and ">")
    QStringView text;    // between the first and a second ">", or the whole part without ">"
};

// Visits the parts of html in order, with their index, in one pass: the
// lossy reading of SplitUnsplitHtmlString (what follows a second ">" in a
// part is not visited). An empty html text has no parts. pump, when set, is
// called after every part whose index is a multiple of 32.
template <typename Visit>
void ForEachHtmlPart(QStringView html, Visit &&visit, const std::function<void()> &pump = {})
{
    if (html.isEmpty())
        return;
    qsizetype start = 0;
    for (qsizetype index = 0;; ++index) {
        qsizetype end = start;
        qsizetype firstClose = -1;
        qsizetype secondClose = -1;
        for (; end < html.size() && html[end] != u'<'; ++end) {
            if (html[end] != u'>')
                continue;
            if (firstClose < 0)
                firstClose = end;
            else if (secondClose < 0)
                secondClose = end;
        }
        HtmlPart part;
        if (firstClose < 0) {
            part.text = html.sliced(start, end - start);
        } else {
            const qsizetype textEnd = secondClose < 0 ? end : secondClose;
            part.hasTag = true;
            part.tag = html.sliced(start, firstClose - start);
            part.text = html.sliced(firstClose + 1, textEnd - firstClose - 1);
        }
        visit(index, part);
        if (index % 32 == 0 && pump)
            pump();
        if (end >= html.size())
            return;
        start = end + 1;
    }
}

// Mode 0 splits html at every "<" into parts and fills both lists with one
// entry per part (replacing their content): the tag entry is "<" + the text
// before the part's first ">" + ">" (empty when the part has no ">"), the
// text entry is what stands between the first and a second ">" of the part,
// or the whole part when it has no ">". Joining the text list therefore
// drops the tags and a lone "<", and loses text between a stray ">" and the
// "<" before it and text after a second ">" in the same part. An empty html
// text gives two empty lists.
// Other modes are not supported: the lists are left untouched.
// pump, when set, is called after every part whose index is a multiple of 32
// so that the window stays responsive on long pages; the lists are replaced
// only after the last part.
void SplitUnsplitHtmlString(const QString &html, QStringList &tags, QStringList &texts, int mode,
                            const std::function<void()> &pump = {});
