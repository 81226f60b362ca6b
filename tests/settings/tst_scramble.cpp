#include "support/fixedclock.h"
#include "settings/scramble.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QRegularExpression kUpperHex(QStringLiteral("^[0-9A-F]*$"));

QString scrambled(const QString &text, double seconds)
{
    return ScrambleField(text, true, FixedClock(seconds));
}

QString unscrambled(const QString &stored)
{
    return ScrambleField(stored, false, FixedClock());
}

// The scrambled code x of the character at position (from 1).
int scrambledCode(const QString &stored, int position)
{
    return stored.mid((position - 1) * 4 + 1, 2).toInt(nullptr, 16);
}

// Clock values that give every salt range, found once: the generator is
// deterministic for a given time of day.
double clockGivingSaltAtLeast(quint32 lowest)
{
    for (double seconds = 0.0; seconds < 100.0; seconds += 0.001) {
        if (scrambled(QString(), seconds).toUInt(nullptr, 16) >= lowest)
            return seconds;
    }
    return -1.0;
}

} // namespace

class TestScramble : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void highSaltRoundTrips();
    void keyByte_data();
    void keyByte();
    void keyRepeatsEveryEightCharacters();
    void sameTickSameText();
    void unscrambleStored_data();
    void unscrambleStored();
    void hexPadded_data();
    void hexPadded();
};

void TestScramble::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codes"); // 8-bit codes the text is stored as

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one character") << QStringLiteral("a") << 1;
    QTest::newRow("domain") << QStringLiteral("www.example.com") << 15;
    QTest::newRow("Windows-1252 beyond Latin-1") << QStringLiteral("Grüße 100 € – „ok“") << 18;
    QTest::newRow("all 8-bit codes") << [] {
        QByteArray all;
        for (int code = 1; code < 256; ++code)
            all.append(char(code));
        return FieldText(all);
    }() << 255;
    // Outside Windows-1252: marker (3) + UTF-8 bytes.
    QTest::newRow("Polish") << QStringLiteral("hasło") << 3 + 6;
    QTest::newRow("CJK and emoji") << QStringLiteral("密码🔑") << 3 + 6 + 4;
    // Looks like the marker in Windows-1252, so it is stored in UTF-8 too.
    QTest::newRow("marker look-alike") << QStringLiteral("ï»¿abc") << 3 + 6 + 3;
    // Its UTF-8 form begins like a byte order mark, which must not be dropped
    // (found by fuzz_unscramble).
    QTest::newRow("leading zero-width no-break space")
        << QStringLiteral("\uFEFF\uFEFFä€") << 3 + 3 + 3 + 2 + 3;
}

void TestScramble::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, codes);
    for (double seconds : {0.0, 1.5, 43210.123, 86399.999}) {
        const QString stored = scrambled(text, seconds);
        QCOMPARE(stored.size(), 4 * codes + 4);
        QVERIFY2(kUpperHex.match(stored).hasMatch(), qPrintable(stored));
        QCOMPARE(unscrambled(stored), text);
    }
}

void TestScramble::highSaltRoundTrips()
{
    const double seconds = clockGivingSaltAtLeast(32768);
    QVERIFY(seconds >= 0.0);
    const QString text = QStringLiteral("Passwort-mit-Überlänge");
    QCOMPARE(unscrambled(scrambled(text, seconds)), text);
}

void TestScramble::keyByte_data()
{
    QTest::addColumn<quint32>("salt");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("key");

    // Position 8 divides by 2: exact halves go to the even neighbour.
    QTest::newRow("0.5 to 0") << 1u << 8 << 0;
    QTest::newRow("1.5 to 2") << 3u << 8 << 2;
    QTest::newRow("2.5 to 2") << 5u << 8 << 2;
    QTest::newRow("3.5 to 4") << 7u << 8 << 4;
    QTest::newRow("32766.5 to 32766, low byte") << 65533u << 8 << 0xFE;
    QTest::newRow("32767.5 to 32768, low byte") << 65535u << 8 << 0x00;
    // Position 1 divides by 3, 2 by 5, 7 by 19; ordinary rounding.
    QTest::newRow("0.67 up") << 2u << 1 << 1;
    QTest::newRow("1.4 down") << 7u << 2 << 1;
    QTest::newRow("1.6 up") << 8u << 2 << 2;
    QTest::newRow("salt above 32767 stays unsigned") << 0xC000u << 1 << 0x00;
    QTest::newRow("largest salt") << 65535u << 1 << 0x55;
    QTest::newRow("largest salt, divisor 19") << 65535u << 7 << 0x79;
    QTest::newRow("position 9 is position 1") << 2u << 9 << 1;
    QTest::newRow("position 16 is position 8") << 7u << 16 << 4;
}

void TestScramble::keyByte()
{
    QFETCH(quint32, salt);
    QFETCH(int, position);
    QFETCH(int, key);
    QCOMPARE(int(ScrambleKeyByte(salt, position)), key);
}

void TestScramble::keyRepeatsEveryEightCharacters()
{
    const QString stored = scrambled(QString(17, u'A'), 777.25);
    for (int position = 1; position <= 9; ++position)
        QCOMPARE(scrambledCode(stored, position + 8), scrambledCode(stored, position));
    // Within the period the key bytes differ, so equal characters do not
    // show as equal codes there.
    QSet<int> codes;
    for (int position = 1; position <= 8; ++position)
        codes.insert(scrambledCode(stored, position));
    QVERIFY(codes.size() > 1);
}

void TestScramble::sameTickSameText()
{
    const QString text = QStringLiteral("geheim");
    QCOMPARE(scrambled(text, 3600.5), scrambled(text, 3600.5));
    QVERIFY(scrambled(text, 3600.5) != scrambled(text, 3600.501));
}

void TestScramble::unscrambleStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("three digits") << QStringLiteral("ABC") << QString();
    QTest::newRow("salt alone") << QStringLiteral("FFFF") << QString();
    // Salt 0: every key byte is 0, so x is the character's code.
    QTest::newRow("plain A") << QStringLiteral("F41A0000") << QStringLiteral("A");
    QTest::newRow("lower-case digits") << QStringLiteral("0a100000") << QStringLiteral("¡");
    QTest::newRow("Windows-1252 codes") << QStringLiteral("0FC008000000")
                                        << QStringLiteral("ü€");
    QTest::newRow("undefined code 0x81") << QStringLiteral("08100000")
                                         << QString(QChar(0x81));
    QTest::newRow("UTF-8 with marker")
        << QStringLiteral("0EF00BB00BF00E2009C00930" "0000") << QStringLiteral("✓");
    QTest::newRow("marker with broken UTF-8 reads as Windows-1252")
        << QStringLiteral("0EF00BB00BF00FF0" "0000") << QStringLiteral("ï»¿ÿ");
    // Salt C000 is 49152: position 1 has key byte 0 (unsigned), where a
    // signed reading (-16384) would give 0xAB.
    QTest::newRow("high salt") << QStringLiteral("0410C000") << QStringLiteral("A");
    QTest::newRow("group without hex digits reads 0")
        << QStringLiteral("ZZZZ0410" "0000") << QString(QChar(0)) + u'A';
    QTest::newRow("salt without hex digits reads 0") << QStringLiteral("0410ZZZZ")
                                                     << QStringLiteral("A");
    // "041G" reads as 0x41, whose middle digits are 0x04.
    QTest::newRow("leading hex digits of a group count") << QStringLiteral("041G0000")
                                                         << QString(QChar(0x04));
    // Length 5: one group, and the salt is the last four characters "4100"
    // (16640; position 1 key 5547 & 0xFF = 0xAB): 0x41 ^ 0xAB = 0xEA.
    QTest::newRow("cut text") << QStringLiteral("04100") << QStringLiteral("ê");
}

void TestScramble::unscrambleStored()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QCOMPARE(unscrambled(stored), text);
}

void TestScramble::hexPadded_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("hex");

    QTest::newRow("zero") << 0 << 4 << QStringLiteral("0000");
    QTest::newRow("padded") << 255 << 4 << QStringLiteral("00FF");
    QTest::newRow("upper case") << 0xABCD << 4 << QStringLiteral("ABCD");
    QTest::newRow("largest group") << 65535 << 4 << QStringLiteral("FFFF");
    QTest::newRow("longer is never cut") << 0x12345 << 4 << QStringLiteral("12345");
    QTest::newRow("width 1") << 10 << 1 << QStringLiteral("A");
    QTest::newRow("negative as 32 bits") << -1 << 4 << QStringLiteral("FFFFFFFF");
}

void TestScramble::hexPadded()
{
    QFETCH(qint32, value);
    QFETCH(int, width);
    QFETCH(QString, hex);
    QCOMPARE(HexPadded(value, width), hex);
}

QTEST_GUILESS_MAIN(TestScramble)
#include "tst_scramble.moc"
