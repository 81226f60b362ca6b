// FillTemplate on any template with up to twelve arguments. The program
// fills its templates with numbers only, so arguments carry no "%": an
// argument that brings in placeholders is filled again by later steps,
// which lets crafted arguments grow the text exponentially.

#include "traffic/template.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Template and arguments are separated by NUL bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> pieces = bytes.split('\0');
    const QString tmpl = QString::fromUtf8(pieces.first());
    QStringList args;
    for (qsizetype i = 1; i < pieces.size() && i <= 12; ++i)
        args.append(QString::fromUtf8(pieces[i]).remove(u'%'));

    const QString filled = FillTemplate(tmpl, args);
    qsizetype argsLength = 0;
    for (const QString &arg : args)
        argsLength += arg.size();
    // Every placeholder is replaced at most once by an argument without "%".
    if (filled.size() > tmpl.size() * (argsLength + 1) + argsLength)
        std::abort();
    ExpandEscapes(tmpl);
    return 0;
}
