/*
 * Tests editing, loading and the in-use check of the proxy settings against an AppSettings ini
 * file in a fresh temporary folder for each row. RecordingMessageBoxes is fed the input-box
 * answers and the Yes/No replies in order, and it records each input box and question shown.
 * EditProxySettings can thus be checked for what it asked, what it kept in the ProxyEntry and what
 * it stored. Loading is checked through the default text of the next input box.
 */
#include "settings/appsettings.h"
#include "settings/proxysettings.h"
#include "settings/settingvalue.h"
#include "support/recordingmessageboxes.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The comparisons below are exact, so any change to the program's wording must be mirrored in
// these texts.
const QString kPrompt = QStringLiteral(
    "Hier können Sie die Proxy-Einstellungen vornehmen. Geben Sie den Namen (oder die IP) des "
    "Proxys sowie den zu verwendenden Port durch einen Doppelpunkt getrennt ein. (Beispiel: "
    "MeinProxy:8080 oder 192.168.0.1:1180).");
const QString kTitle = QStringLiteral("Zevur-Ezaz: Proxy-Einstellungen");
const QString kRetryQuestion =
    QStringLiteral("Ihre Eingabe war leider fehlerhaft. Möchten Sie es nochmal versuchen?");
// Default for GetAppSetting that shows a key was never stored; data rows also use it to mean
// "store nothing".
const QString kMissing = QStringLiteral("<missing>");

} // namespace

class TestProxySettings : public QObject {
    Q_OBJECT
private slots:
    void init();

    void editProxySettings_data();
    void editProxySettings();
    void loadProxySettings_data();
    void loadProxySettings();
    void proxyOnlyWithLan_data();
    void proxyOnlyWithLan();

private:
    // Recreated by init before every row, so each row starts with an empty ini file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
};

void TestProxySettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<AppSettings>(m_dir->filePath(QStringLiteral("settings.ini")));
}

// Every row starts from a fresh store, so the first input box shows the
// defaults; a refused or abandoned entry must leave state and store untouched.
void TestProxySettings::editProxySettings_data()
{
    QTest::addColumn<QStringList>("inputs");  // answers of the input boxes, in order
    QTest::addColumn<QString>("answers");     // answers of the retry questions: Y or N each
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("questions");

    // A refused entry gets one retry question, answered No, and leaves the defaults MeinProxy and
    // 8080 unstored.
    const auto refused = [](const char *row, const QString &input) {
        QTest::newRow(row) << QStringList{input} << "N" << false << "MeinProxy" << 8080 << 1;
    };
    const auto accepted = [](const char *row, const QString &input, const QString &name,
                             int port) {
        // An accepted entry asks no question and stores the parsed name and port.
        QTest::newRow(row) << QStringList{input} << "" << true << name << port << 0;
    };

    // Ports from 2 to 32767 pass. The port is read as a number and then cut to an integer, so
    // p:8080.9 keeps 8080 and p:1e3 gives 1000.
    accepted("lowest port", "p:2", "p", 2);
    accepted("highest port", "p:32767", "p", 32767);
    accepted("ip address", "192.168.0.1:1180", "192.168.0.1", 1180);
    accepted("fraction cut", "p:8080.9", "p", 8080);
    accepted("exponent", "p:1e3", "p", 1000);
    accepted("blanks in number", "p: 8 080", "p", 8080);
    accepted("text after number", "p:3128/x", "p", 3128);
    accepted("empty name", ":8080", "", 8080);
    accepted("second colon after port", "a:8080:9", "a", 8080);
    // Leading blanks are dropped but the trailing blank before the colon stays, so "  p :8080  "
    // gives the name "p ".
    accepted("blanks around kept before colon", "  p :8080  ", "p ", 8080);
    refused("port 1", "p:1");
    refused("port 0", "p:0");
    refused("port 32768", "p:32768");
    refused("negative port", "p:-5");
    refused("between 1 and 2", "p:1.5");
    // The port is read after the first colon, so a:b:8080 has no number, while a:8080:9 above
    // gives 8080.
    refused("second colon before port", "a:b:8080");
    refused("no number", "p:");
    refused("no colon", "p8080");
    refused("too large for an integer", "p:99999999999999999999");
    refused("too large for a double", "p:1e400");

    // Empty or blank input ends editing without a question and stores nothing.
    QTest::newRow("empty") << QStringList{""} << "" << false << "MeinProxy" << 8080 << 0;
    QTest::newRow("blanks only") << QStringList{"   "} << "" << false << "MeinProxy" << 8080 << 0;
    // Each Y brings a new input box, and the last accepted entry is the one kept.
    QTest::newRow("yes, then valid")
        << QStringList{"p:1", "q:3128"} << "Y" << true << "q" << 3128 << 1;
    QTest::newRow("yes twice, then valid")
        << QStringList{"p", "p:0", "q:3128"} << "YY" << true << "q" << 3128 << 2;
    // Empty input after a retry also ends editing, keeping the defaults.
    QTest::newRow("yes, then cancel")
        << QStringList{"p", ""} << "Y" << false << "MeinProxy" << 8080 << 1;
}

void TestProxySettings::editProxySettings()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, answers);
    QFETCH(bool, stored);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(int, questions);

    ProxyEntry proxy;
    // Loads from the empty store, so the input boxes show the defaults.
    LoadProxySettings(proxy, *m_settings);
    RecordingMessageBoxes boxes;
    boxes.inputs = inputs;
    for (QChar answer : answers)
        boxes.answers.append(answer == u'Y' ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No);

    EditProxySettings(proxy, boxes, *m_settings);

    QCOMPARE(proxy.name, name);
    QCOMPARE(proxy.port, port);
    QCOMPARE(m_settings->GetAppSetting(QStringLiteral("ProxyName"), kMissing),
             stored ? name : kMissing);
    QCOMPARE(m_settings->GetAppSetting(QStringLiteral("ProxyPort"), kMissing),
             stored ? QString::number(port) : kMissing);

    // One input box per queued input: none is left unused and none is asked extra.
    QCOMPARE(boxes.asked.size(), inputs.size());
    for (const RecordingMessageBoxes::Asked &asked : boxes.asked) {
        QCOMPARE(asked.prompt, kPrompt);
        QCOMPARE(asked.title, kTitle);
        // Every input box shows the defaults, even after a refused entry, so refusals leave the
        // entry unchanged.
        QCOMPARE(asked.defaultText, QStringLiteral("MeinProxy:8080"));
    }
    QCOMPARE(boxes.shown.size(), questions);
    for (const RecordingMessageBoxes::Shown &shown : boxes.shown) {
        QCOMPARE(shown.text, kRetryQuestion);
        QCOMPARE(shown.icon, MessageBoxes::Icon::Warning);
        QCOMPARE(shown.buttons, MessageBoxes::Buttons::YesNo);
        QCOMPARE(shown.defaultAnswer, MessageBoxes::Answer::Yes);
        // Retry questions carry a different title from the input boxes.
        QCOMPARE(shown.title, QStringLiteral("Zevurezaz"));
    }
}

// What is stored comes back as the default text of the next input box.
void TestProxySettings::loadProxySettings_data()
{
    QTest::addColumn<QString>("storedName"); // kMissing: not stored
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("defaultText");

    QTest::newRow("first use") << kMissing << kMissing << "MeinProxy:8080";
    // The name comes back as stored, trailing blank included.
    QTest::newRow("stored") << "proxy.lan " << "3128" << "proxy.lan :3128";
    QTest::newRow("empty name") << "" << "3128" << ":3128";
    // Port text without a number loads as 0.
    QTest::newRow("port without number") << "p" << "abc" << "p:0";
    // Fractional ports round to the nearest integer, unlike typed ports, which are cut.
    QTest::newRow("port rounded down") << "p" << "3128.4" << "p:3128";
    QTest::newRow("port rounded up") << "p" << "3128.6" << "p:3129";
    // Values outside the 32-bit int range are clamped to its limits, in both directions.
    QTest::newRow("port beyond 32 bits") << "p" << "1e30" << "p:2147483647";
    QTest::newRow("port below 32 bits") << "p" << "-1e30" << "p:-2147483648";
}

void TestProxySettings::loadProxySettings()
{
    QFETCH(QString, storedName);
    QFETCH(QString, storedPort);
    QFETCH(QString, defaultText);

    // Each key is written only when the row gives a value, so first use sees neither key.
    if (storedName != kMissing)
        QVERIFY(m_settings->SaveAppSetting(QStringLiteral("ProxyName"), storedName));
    if (storedPort != kMissing)
        QVERIFY(m_settings->SaveAppSetting(QStringLiteral("ProxyPort"), storedPort));
    ProxyEntry proxy;
    LoadProxySettings(proxy, *m_settings);
    RecordingMessageBoxes boxes;

    // No inputs are queued; only the default text of the first input box is checked.
    EditProxySettings(proxy, boxes, *m_settings);

    QCOMPARE(boxes.asked.size(), 1);
    QCOMPARE(boxes.asked.first().defaultText, defaultText);
}

void TestProxySettings::proxyOnlyWithLan_data()
{
    QTest::addColumn<QString>("useProxy"); // as stored; kMissing: not stored
    QTest::addColumn<QString>("lan");
    QTest::addColumn<bool>("inUse");

    QTest::newRow("both on") << "1" << "1" << true;
    QTest::newRow("proxy without LAN") << "1" << "0" << false;
    QTest::newRow("LAN without proxy") << "0" << "1" << false;
    QTest::newRow("nothing stored") << kMissing << kMissing << false;
    // A missing key reads as 0 through the default below, which means the LAN is off.
    QTest::newRow("LAN not stored") << "1" << kMissing << false;
    // Values other than 0 count as on: 2 and -1 together put the proxy in use.
    QTest::newRow("edited by hand") << "2" << "-1" << true;
}

// The window decides from its boxes, loaded from these values; the headless
// check from the store itself. Both must agree.
void TestProxySettings::proxyOnlyWithLan()
{
    QFETCH(QString, useProxy);
    QFETCH(QString, lan);
    QFETCH(bool, inUse);
    if (useProxy != kMissing)
        QVERIFY(m_settings->SaveAppSetting(QStringLiteral("UseProxy"), useProxy));
    if (lan != kMissing)
        QVERIFY(m_settings->SaveAppSetting(QStringLiteral("LAN"), lan));

    // Both keys default to 0 when absent, and OptionBoxValue turns each stored text into a box
    // state before ProxyInUse combines them.
    QCOMPARE(ProxyInUse(OptionBoxValue(m_settings->GetAppSetting(kUseProxyKey, 0)),
                        OptionBoxValue(m_settings->GetAppSetting(kLanKey, 0))),
             inUse);
    QCOMPARE(StoredProxyInUse(*m_settings), inUse);
}

// Runs every private slot, calling init before each one.
QTEST_GUILESS_MAIN(TestProxySettings)
#include "tst_proxysettings.moc"
