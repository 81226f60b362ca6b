/*
 * Checks the desktop help and link opening against recording fakes in place of a browser and real
 * message boxes. The data-driven lookup test builds a temporary program folder, data folder and
 * unrelated folder, puts help files into them, calls OpenOnlineHelp, and compares three things:
 * the path it leaves behind, the single URL handed to the opener, and the texts of the boxes
 * shown. Other tests give ShellOpen raw addresses and existing file names and compare the URL
 * recorded. They also check that the maker's home page opens as an http address, and how
 * InstalledDataDirectory derives the data folder.
 */
#include "common/messageboxes.h"
#include "desktop/buildsettings.h"
#include "desktop/onlinehelp.h"
#include "desktop/shellopen.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingshellopener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// These texts are compared verbatim with what the recording boxes received, so a change to the
// program's wording must be made here as well.
const QString kNotFound = QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ...");
const QString kSent = QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ...");

// Writes a small HTML body so the path exists as a regular file; QVERIFY2 returns only from this
// helper, so a failed open records a failure while the caller keeps running.
void createFile(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("<html></html>");
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void shellTarget_data();
    void shellTarget();
    void fileAndMailSubject();
    void makerHomePage();
    void installedDataDirectory_data();
    void installedDataDirectory();
};

// Places are written as "app/<name>", "data/<name>" or "other/<name>": the
// program directory, the installed data directory and an unrelated folder.
// A name ending in "/" is created as a directory.
void HelpTest::lookup_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("opened");   // empty: nothing opened
    // The path variable after the call, compared after cleanPath: the file OpenOnlineHelp chose,
    // or the last candidate it tried when none exists.
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // Together the rows fix the search order app/hilfe.htm, app/index.htm, data/hilfe.htm,
    // data/index.htm; the first existing file is opened.
    QTest::newRow("both help files: hilfe.htm")
        << QStringList{"app/hilfe.htm", "app/index.htm"} << "" << false
        << "app/hilfe.htm" << "app/hilfe.htm" << none;
    QTest::newRow("only index.htm")
        << QStringList{"app/index.htm"} << "" << false << "app/index.htm" << "app/index.htm" << none;
    QTest::newRow("neither: message, nothing opened, last path tried")
        << none << "" << false << "" << "data/index.htm" << QStringList{kNotFound};
    // With confirmation but nothing found, only the not-found text appears; the sent text requires
    // a successful open.
    QTest::newRow("neither, with confirmation: only the not-found message")
        << none << "" << true << "" << "data/index.htm" << QStringList{kNotFound};
    QTest::newRow("help button: no confirmation")
        << QStringList{"app/hilfe.htm"} << "" << false << "app/hilfe.htm" << "app/hilfe.htm" << none;
    QTest::newRow("with confirmation after opening")
        << QStringList{"app/hilfe.htm"} << "" << true << "app/hilfe.htm" << "app/hilfe.htm"
        << QStringList{kSent};
    QTest::newRow("installed: data directory after the program directory")
        << QStringList{"data/hilfe.htm", "data/index.htm"} << "" << false
        << "data/hilfe.htm" << "data/hilfe.htm" << none;
    QTest::newRow("installed: program directory wins, index.htm included")
        << QStringList{"app/index.htm", "data/hilfe.htm"} << "" << false
        << "app/index.htm" << "app/index.htm" << none;
    QTest::newRow("installed: only index.htm in the data directory")
        << QStringList{"data/index.htm"} << "" << false << "data/index.htm" << "data/index.htm" << none;
    QTest::newRow("existing given path is opened directly")
        << QStringList{"app/hilfe.htm", "other/eigene.htm"} << "other/eigene.htm" << false
        << "other/eigene.htm" << "other/eigene.htm" << none;
    // A given path that does not exist falls back to the normal lookup and is replaced by the file
    // found there.
    QTest::newRow("missing given path: lookup")
        << QStringList{"app/hilfe.htm"} << "other/fehlt.htm" << false
        << "app/hilfe.htm" << "app/hilfe.htm" << none;
    // On Linux a hidden file is one whose name starts with "."; "hilfe.htm"
    // itself can never be hidden, so the rule is checked on a given path.
    QTest::newRow("hidden given path does not count")
        << QStringList{"other/.hilfe.htm", "app/index.htm"} << "other/.hilfe.htm" << false
        << "app/index.htm" << "app/index.htm" << none;
    // Existence alone is not enough: a directory with the help file's name is skipped for the next
    // candidate.
    QTest::newRow("a directory named hilfe.htm does not count")
        << QStringList{"app/hilfe.htm/", "app/index.htm"} << "" << false
        << "app/index.htm" << "app/index.htm" << none;
}

void HelpTest::lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, given);
    QFETCH(bool, confirm);
    QFETCH(QString, opened);
    QFETCH(QString, pathAfter);
    QFETCH(QStringList, messages);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // All three folders exist even when a row puts no file into them, so the lookup meets empty
    // folders, not missing ones.
    for (const char *folder : {"app", "data", "other"})
        QVERIFY(QDir(root.path()).mkdir(QString::fromLatin1(folder)));
    // An empty relative name stays empty instead of becoming the root, e.g. "" gives "" while
    // "app/x" gives "<root>/app/x"; that keeps an empty given path and an empty expected URL
    // meaningful.
    const auto place = [&root](const QString &relative) {
        return relative.isEmpty() ? QString() : root.filePath(relative);
    };
    for (const QString &file : files) {
        // A trailing "/" marks a directory, made with mkpath instead of a file.
        if (file.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(place(file)));
        else
            createFile(place(file));
    }

    // The program directory comes with its trailing separator, the data
    // directory without one: both must work.
    const HelpLocations where {place(QStringLiteral("app")) + QLatin1Char('/'),
                               place(QStringLiteral("data"))};
    RecordingShellOpener opener;
    RecordingMessageBoxes boxes;
    // Passed as an in-out argument: the call writes the chosen or last tried path into it.
    QString path = place(given);
    OpenOnlineHelp(path, confirm, where, opener, boxes);

    // cleanPath makes the comparison independent of how folder and file name were joined.
    QCOMPARE(QDir::cleanPath(path), place(pathAfter));
    if (opened.isEmpty()) {
        QVERIFY(opener.opened.isEmpty());
    } else {
        QCOMPARE(opener.opened.size(), 1);
        // The opener must receive a file URL built from the local path, not the bare path.
        QCOMPARE(opener.opened.first(), QUrl::fromLocalFile(place(opened)));
    }
    QStringList shown;
    // Every box must be an information box with one OK button and the application title; the texts
    // are then compared in order.
    for (const RecordingMessageBoxes::Shown &box : boxes.shown) {
        shown << box.text;
        QCOMPARE(box.icon, MessageBoxes::Icon::Information);
        QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
        QCOMPARE(box.title, kApplicationTitle);
    }
    QCOMPARE(shown, messages);
}

void HelpTest::shellTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected"); // fully encoded address

    QTest::newRow("bare host") << "www.zizozod.example" << "http://www.zizozod.example";
    QTest::newRow("bare host with page")
        << "www.zizozod.example/wer-ist-zizozod.htm"
        << "http://www.zizozod.example/wer-ist-zizozod.htm";
    // A host followed by a port must not be read as a scheme named after the host.
    QTest::newRow("bare host with port") << "localhost:8080/a" << "http://localhost:8080/a";
    QTest::newRow("https as it stands") << "https://example.org/a?b=c" << "https://example.org/a?b=c";
    QTest::newRow("blank in an address is escaped")
        << "http://example.org/a b" << "http://example.org/a%20b";
    // Escapes already in the address are kept as they are, not encoded a second time into "%25".
    QTest::newRow("mailto keeps its escapes")
        << "mailto:support@zizozod.example?subject=Zevur-Ezaz%20%28V1.0%20A%29"
        << "mailto:support@zizozod.example?subject=Zevur-Ezaz%20%28V1.0%20A%29";
    QTest::newRow("file address as it stands") << "file:///tmp/x.htm" << "file:///tmp/x.htm";
}

void HelpTest::shellTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    // A file or folder named like the address in the working folder must not
    // take the address's place.
    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    const QString previous = QDir::currentPath();
    // The target is resolved against this empty working folder, which the scope guard restores
    // even when a check returns early.
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    createFile(target);

    RecordingShellOpener opener;
    ShellOpen(opener, target, 0);
    QCOMPARE(opener.opened.size(), 1);
    // The fully encoded form is compared as text, so differences in escaping show up.
    QCOMPARE(QString::fromLatin1(opener.opened.first().toEncoded()), expected);
}

void HelpTest::fileAndMailSubject()
{
    // An existing file becomes a file address, whatever its name holds.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("mit Blank (1).htm"));
    createFile(file);
    RecordingShellOpener opener;
    ShellOpen(opener, file, 0);
    // value(0) yields an empty QUrl when nothing was opened, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(opener.opened.value(0), QUrl::fromLocalFile(file));

    // A percent sign in the subject stays a percent sign for the mail program.
    const QString subject = QStringLiteral("Zevur-Ezaz (V1.0 A) unter Linux 6.1.0 & 100%");
    // toPercentEncoding turns "%" into "%25" and "&" into "%26"; decoding the recorded URL once
    // must give the subject back, so ShellOpen must not decode it again.
    ShellOpen(opener,
              QStringLiteral("mailto:a@b.example?subject=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
              0);
    // The opener keeps the earlier file URL, hence two entries.
    QCOMPARE(opener.opened.size(), 2);
    const QUrl mail = opener.opened.at(1);
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("a@b.example"));
    QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
}

void HelpTest::makerHomePage()
{
    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // A file named like the address lies in the working folder; the opener must still receive
    // exactly one http URL.
    createFile(kMakerHomePage); // a file named like the address

    RecordingShellOpener opener;
    OpenMakerHomePage(opener);
    QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("http://") + kMakerHomePage)});
}

void HelpTest::installedDataDirectory_data()
{
    QTest::addColumn<QString>("programDirectory");
    QTest::addColumn<QString>("expected");
    // The program folder's last component is replaced by a share subfolder, and the result ends in
    // a separator whether or not the input does, e.g. "/usr/bin" gives "/usr/share/zevur-ezaz/".
    QTest::newRow("with separator") << "/opt/zevur/bin/" << "/opt/zevur/share/zevur-ezaz/";
    QTest::newRow("without separator") << "/usr/bin" << "/usr/share/zevur-ezaz/";
}

void HelpTest::installedDataDirectory()
{
    QFETCH(QString, programDirectory);
    QFETCH(QString, expected);
    QCOMPARE(InstalledDataDirectory(programDirectory), expected);
}

QTEST_GUILESS_MAIN(HelpTest)
#include "tst_help.moc"
