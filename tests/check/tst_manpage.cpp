// The man page (data/zevur-ezaz.1) and --help list the same options in the
// same order, with the same value names.
#include "check/checkoptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// "  -w, --warning BEREICH   text" gives "-w, --warning BEREICH".
QStringList HelpOptions()
{
    static const QRegularExpression columnGap(QStringLiteral("\\s{2,}"));
    QStringList options;
    for (const QString &line : CheckHelpText(QStringLiteral("zevur-ezaz")).split(u'\n')) {
        if (line.startsWith(QStringLiteral("  -")))
            options.append(line.trimmed().section(columnGap, 0, 0));
    }
    return options;
}

// The tag line after each .TP of the section OPTIONEN, without font changes
// and with "\-" as the "-" it prints.
QStringList ManPageOptions(const QString &path)
{
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression fontChange(QStringLiteral("\\\\f[BIRP]"));
    QStringList options;
    bool inOptions = false;
    bool tagFollows = false;
    for (QString line : QString::fromUtf8(page.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral(".SH")))
            inOptions = line == QStringLiteral(".SH OPTIONEN");
        else if (inOptions && line == QStringLiteral(".TP"))
            tagFollows = true;
        else if (tagFollows) {
            options.append(line.remove(fontChange).replace(QStringLiteral("\\-"), QStringLiteral("-")));
            tagFollows = false;
        }
    }
    return options;
}

} // namespace

class TestManPage : public QObject {
    Q_OBJECT
private slots:
    void sameOptionsAsHelp()
    {
        const QStringList help = HelpOptions();
        QVERIFY(help.contains(QStringLiteral("--failure-state STATUS")));
        QCOMPARE(ManPageOptions(QStringLiteral(ZEVUR_MAN_PAGE)), help);
    }
};

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
