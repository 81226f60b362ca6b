#include "traffic/template.h"

#include <QTest>

class TestTemplate : public QObject {
    Q_OBJECT

private slots:
    void fillTemplate_data();
    void fillTemplate();
    void stepsStaySeparate();
    void convenienceForm();
};

namespace {

// Distinct words, so that "%10" read as "%1" + "0" would show.
QStringList Numbered(int count)
{
    const QStringList words{"one", "two", "three", "four", "five",
                            "six", "seven", "eight", "nine", "ten"};
    return words.first(count);
}

} // namespace

void TestTemplate::fillTemplate_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("limit warning")
        << QString::fromUtf8("Warnung:\\n\\nDas Traffic-Limit für diese Website liegt bei %2 MB."
                             "\\nZurzeit sind bereits %1 MB aufgelaufen!")
        << QStringList{"950", "1000"}
        << QString::fromUtf8("Warnung:\r\rDas Traffic-Limit für diese Website liegt bei 1000 MB."
                             "\rZurzeit sind bereits 950 MB aufgelaufen!");
    QTest::newRow("statistics url") << "http://%2:%3@%1/logs/traffic.html"
                                    << QStringList{"example.org", "kunde", "geheim"}
                                    << "http://kunde:geheim@example.org/logs/traffic.html";
    QTest::newRow("plain text unchanged") << "Daten vollständig" << QStringList{"x"}
                                          << "Daten vollständig";
    QTest::newRow("empty template") << "" << QStringList{"x"} << "";
    QTest::newRow("missing argument disappears") << "a%5b" << QStringList{"1", "2", "3"} << "ab";
    QTest::newRow("empty argument disappears") << "a%1b" << QStringList{""} << "ab";
    QTest::newRow("%10 and %1") << "%10|%1" << Numbered(10) << "ten|one";
    QTest::newRow("%1 followed by 1") << "%11" << QStringList{"A"} << "A1";
    QTest::newRow("%10 followed by 0") << "%100" << Numbered(10) << "ten0";
    QTest::newRow("%10 without tenth argument") << "x%10y" << Numbered(3) << "xy";
    QTest::newRow("later placeholder inside argument")
        << "%1" << QStringList{"x%2y", "Z"} << "xZy";
    QTest::newRow("earlier placeholder inside argument stays")
        << "%3" << QStringList{"A", "B", "[%1]"} << "[%1]";
    QTest::newRow("%1 made by the first step is not refilled")
        << "%1" << QStringList{"%1"} << "%1";
    QTest::newRow("percent without digit and %0") << "100% %0 %" << QStringList{"x"}
                                                  << "100% %0 %";
    QTest::newRow("placeholders are case-sensitive digits only") << "%a1" << QStringList{"x"}
                                                                 << "%a1";
    QTest::newRow("%11 is %1 and 1, even with eleven arguments") << "%1%11" << (Numbered(10) << "eleven")
                                               << "oneone1";

    QTest::newRow("double backslash") << "a\\\\b" << QStringList{} << "a\\b";
    QTest::newRow("backslash before percent") << "50\\%" << QStringList{} << "50%";
    QTest::newRow("backslash before other letter") << "\\x\\q" << QStringList{} << "xq";
    QTest::newRow("n in both cases is carriage return") << "\\N\\n" << QStringList{} << "\r\r";
    QTest::newRow("l is line feed") << "\\l\\L" << QStringList{} << "\n\n";
    QTest::newRow("t is tab") << "\\t\\T" << QStringList{} << "\t\t";
    QTest::newRow("h is double quote") << "\\H\\h" << QStringList{} << "\"\"";
    QTest::newRow("trailing backslash dropped") << "ab\\" << QStringList{} << "ab";
    QTest::newRow("escape inside argument") << "%1" << QStringList{"a\\tb"} << "a\tb";
    QTest::newRow("escape split by placeholder") << "\\%1" << QStringList{"n"} << "\r";
}

void TestTemplate::fillTemplate()
{
    QFETCH(QString, tmpl);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);

    QCOMPARE(FillTemplate(tmpl, args), expected);
}

void TestTemplate::stepsStaySeparate()
{
    QCOMPARE(SubstitutePlaceholders("\\n%1", {"x"}), QStringLiteral("\\nx"));
    QCOMPARE(ExpandEscapes("%1\\t"), QStringLiteral("%1\t"));
}

void TestTemplate::convenienceForm()
{
    const QString tmpl = "http://%2:%3@%1/";
    QCOMPARE(FillTemplate(tmpl, QString("host"), "login", QStringLiteral("pw")),
             FillTemplate(tmpl, QStringList{"host", "login", "pw"}));
    QCOMPARE(FillTemplate("Warnung\\n"), QStringLiteral("Warnung\r"));
}

QTEST_APPLESS_MAIN(TestTemplate)
#include "tst_template.moc"
