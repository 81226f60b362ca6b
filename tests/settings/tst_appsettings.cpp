/*
 * Tests AppSettings, which reads and writes text values either in the per-user native store
 * (default constructor) or in a given file path. GetAppSetting returns stored values and defaults
 * alike as strings, and SaveAppSetting reports success as a bool. Each test builds fresh objects,
 * as the next run of the program would. init() clears the native store before every test, so no
 * test sees another's values. The rows check defaults, round trips, where the store lives, that
 * unchanged values leave the file untouched, and the permissions of newly made files and folders.
 */
#include "settings/appsettings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void defaults_data();
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void nativeStoreLocation();
    void explicitFile();
    void writesOnlyChanges_data();
    void writesOnlyChanges();
    void newStoreIsPrivate();

private:
    void clearNativeStore();
};

void TestAppSettings::initTestCase()
{
    // Test mode points QStandardPaths at test locations, and nativeStoreLocation looks for the
    // store file there.
    QStandardPaths::setTestModeEnabled(true);
}

void TestAppSettings::init()
{
    clearNativeStore();
}

void TestAppSettings::cleanupTestCase()
{
    clearNativeStore();
}

void TestAppSettings::clearNativeStore()
{
    // These organization and application names give the same store the default AppSettings uses,
    // the one whose file nativeStoreLocation expects.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zezovi-Vozaz"),
              QStringLiteral("Zevur-Ezaz"))
        .clear();
}

void TestAppSettings::defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QString>("expected");

    // A default comes back as text, whatever its type: the int 8080 reads as "8080".
    QTest::newRow("check box") << "AutoUnload" << QVariant(0) << "0";
    QTest::newRow("proxy name") << "ProxyName" << QVariant(QStringLiteral("MeinProxy")) << "MeinProxy";
    QTest::newRow("proxy port") << "ProxyPort" << QVariant(8080) << "8080";
}

void TestAppSettings::defaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QString, expected);
    QCOMPARE(AppSettings().GetAppSetting(key, defaultValue), expected);
}

void TestAppSettings::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("state") << QVariant(1) << "1";
    QTest::newRow("port") << QVariant(3128) << "3128";
    QTest::newRow("text") << QVariant(QStringLiteral("proxy.example.de")) << "proxy.example.de";
    // A string with a comma must come back as the same text, not as a list.
    QTest::newRow("text looking like a list") << QVariant(QStringLiteral("a, b")) << "a, b";
    QTest::newRow("empty") << QVariant(QString()) << "";
}

void TestAppSettings::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QVERIFY(AppSettings().SaveAppSetting(QStringLiteral("Key"), value));
    // A fresh object opens the store anew, as the next run of the program does.
    QCOMPARE(AppSettings().GetAppSetting(QStringLiteral("Key"), QStringLiteral("default")), expected);
}

void TestAppSettings::nativeStoreLocation()
{
    QVERIFY(AppSettings().SaveAppSetting(QStringLiteral("LAN"), 1));
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Zezovi-Vozaz/Zevur-Ezaz.conf");
    QVERIFY2(QFile::exists(file), qPrintable(file));
}

void TestAppSettings::explicitFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY(AppSettings(file).SaveAppSetting(QStringLiteral("UseProxy"), 1));
    QCOMPARE(AppSettings(file).GetAppSetting(QStringLiteral("UseProxy"), 0), QStringLiteral("1"));
    // Saving to the explicit file leaves the native store alone, so its default "0" still applies.
    QCOMPARE(AppSettings().GetAppSetting(QStringLiteral("UseProxy"), 0), QStringLiteral("0"));
}

void TestAppSettings::writesOnlyChanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("expected");

    // The int 1 matches the stored text "1", so nothing is written and the spaced spelling "LAN =
    // 1" must stay byte for byte.
    QTest::newRow("same state") << "LAN" << QVariant(1) << false << "1";
    QTest::newRow("same text") << "ProxyName" << QVariant(QStringLiteral("proxy")) << false
                               << "proxy";
    QTest::newRow("changed state") << "LAN" << QVariant(0) << true << "0";
    // A missing key is written even when the value equals what a default would give.
    QTest::newRow("missing key, default text") << "UseProxy" << QVariant(0) << true << "0";
    QTest::newRow("empty text for missing key") << "AutoUnload" << QVariant(QString()) << true
                                                << "";
}

void TestAppSettings::writesOnlyChanges()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, written);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    // Spelled as a person would, not as a rewrite of the file would.
    const QByteArray before = "[Zevur-Ezaz]\nLAN = 1\nProxyName = proxy\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    QVERIFY(AppSettings(path).SaveAppSetting(key, value));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so even a rewrite with the same meaning fails a row whose
    // written is false.
    QCOMPARE(file.readAll() != before, written);
    QCOMPARE(AppSettings(path).GetAppSetting(key, QStringLiteral("default")), expected);
}

// QSettings would make them as the umask says, readable by everyone.
void TestAppSettings::newStoreIsPrivate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither folder above the file exists yet, so the save has to create both.
    const QString file = dir.filePath(QStringLiteral("neu/Zezovi-Vozaz/Zevur-Ezaz.conf"));
    QVERIFY(AppSettings(file).SaveAppSetting(QStringLiteral("ProxyName"), QStringLiteral("proxy.lan")));
    for (const auto &[path, mode] : {std::pair{file, 0600}, {dir.filePath(QStringLiteral("neu")), 0700},
                                     {dir.filePath(QStringLiteral("neu/Zezovi-Vozaz")), 0700}}) {
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file type, so a
        // 0644 file fails against 0600.
        QCOMPARE(int(status.st_mode & 07777), mode);
    }
    QCOMPARE(AppSettings(file).GetAppSetting(QStringLiteral("ProxyName"), {}), QStringLiteral("proxy.lan"));
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
