#pragma once

// One start of the main window with doubles for every seam and temporary
// directories, and a local statistics site: shared by the window tests.

#include "common/appstate.h"
#include "desktop/autostartentry_linux.h"
#include "mainwindow/form1.h"
#include "mainwindow/mainwindowcontroller.h"
#include "settings/appsettings.h"
#include "settings/fields.h"
#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingshellopener.h"
#include "support/scriptedconnectionmonitor.h"
#include "support/scriptedtrayhost.h"
#include "support/storeanswers.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Response = TestHttpServer::Response;

namespace {

const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geh:eim@7/31\\%");

// A statistics page with two months, the current one first.
QByteArray statisticsPage(const QByteArray &currentMonth)
{
    return "<html><body><TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
           "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
           "<tr><td>Mai 2024</td><td>" + currentMonth + "</td><td>12</td></tr>\r\n"
           "<tr><td>April 2024</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE></body></html>";
}

// One program start with doubles for every seam and temporary directories:
// the program directory, the user's configuration home (INI fallback and
// autostart entries) and a file for the per-user settings.
struct Program {
    QTemporaryDir dir;
    QString programDirectory;
    QString configHome;
    QString userConfigDirectory;
    QString settingsFile;
    RecordingMessageBoxes boxes;
    MemorySecretStore secrets;
    FixedClock clock{45678.25};
    ScriptedConnectionMonitor connection;
    std::unique_ptr<LinuxAutostartEntry> autostartStore;
    RecordingShellOpener opener;
    std::unique_ptr<AppSettings> settings;
    QString commandLine;
    ScriptedTrayHost trayHost;
    QString historyFile;
    // What the export's file dialog answers; empty: cancelled.
    QString exportFile;

    AppState state;
    std::unique_ptr<Form1> form;
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<QSignalSpy> ended;

    Program()
    {
        programDirectory = dir.filePath(QStringLiteral("app")) + u'/';
        configHome = dir.filePath(QStringLiteral("config"));
        userConfigDirectory = configHome + QStringLiteral("/Zezovi-Vozaz/");
        settingsFile = dir.filePath(QStringLiteral("user-settings.ini"));
        historyFile = dir.filePath(QStringLiteral("data/Zezovi-Vozaz/history.sqlite"));
        QDir().mkpath(programDirectory);
        autostartStore = std::make_unique<LinuxAutostartEntry>(configHome);
        settings = std::make_unique<AppSettings>(settingsFile);
        connection.online = true;
        connection.name = "DSL-Verbindung";
    }

    ~Program() { stop(); }

    MainWindowController::StartResult start()
    {
        stop();
        state = AppState();
        form = std::make_unique<Form1>();
        // The test gives the ticks itself, one at a time.
        form->Ticker()->stop();
        controller = std::make_unique<MainWindowController>(
            *form, state,
            MainWindowSeams{
                .boxes = boxes,
                .secrets = secrets,
                .clock = clock,
                .connection = connection,
                .autostartEntry = *autostartStore,
                .opener = opener,
                .settings = *settings,
                .trayHost = trayHost,
                .programDirectory = programDirectory,
                .userConfigDirectory = userConfigDirectory,
                .installedDataDirectory = dir.filePath(QStringLiteral("share")) + u'/',
                .exePath = programDirectory + QStringLiteral("zevur-ezaz"),
                .commandLine = commandLine,
                .historyFile = historyFile,
                .askExportFile = [this](QWidget *, const QString &) { return exportFile; },
            });
        ended = std::make_unique<QSignalSpy>(controller.get(), &MainWindowController::programEnded);
        const MainWindowController::StartResult result = controller->Load();
        // The secret store answers from the event loop.
        Settle();
        return result;
    }

    // The end of a run as the user ends it, then a new start.
    MainWindowController::StartResult restart()
    {
        form->Unload(Form1::ClosedByProgram);
        Settle();
        return start();
    }

    void stop()
    {
        ended.reset();
        controller.reset();
        form.reset();
    }

    // Types text into a field and moves the focus on, as the user does.
    void enter(int index, const QString &text)
    {
        form->PropTB(index)->setText(text);
        emit form->Validate(index);
        Settle();
    }

    void enterSettings(const QString &domain, const QString &limit = QStringLiteral("1000"))
    {
        enter(DomainField, domain);
        enter(LimitField, limit);
        enter(LoginField, kLogin);
        enter(PasswordField, kPassword);
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            controller->Tick();
    }

    void storeUserSetting(const QString &key, const QString &value)
    {
        QSettings store(settingsFile, QSettings::IniFormat);
        store.setValue(QStringLiteral("Zevur-Ezaz/") + key, value);
    }

    QStringList storedUserKeys() const
    {
        QSettings store(settingsFile, QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Zevur-Ezaz"));
        return store.childKeys();
    }

    QString storedUserSetting(const QString &key) const
    {
        QSettings store(settingsFile, QSettings::IniFormat);
        return store.value(QStringLiteral("Zevur-Ezaz/") + key).toString();
    }

    QString autostartEntry() const
    {
        return configHome + QStringLiteral("/autostart/Zevur-Ezaz.desktop");
    }

    QString iniBesideProgram() const { return programDirectory + QStringLiteral("Zevur-Ezaz.ini"); }

    bool windowHidden() const { return !form->isVisible() || form->isMinimized(); }
};

// A local statistics site behind basic authentication.
struct Site {
    TestHttpServer server;

    Site() { QVERIFY(server.listen()); }

    void serve(const QByteArray &currentMonth)
    {
        server.setResponse(kPath, Response::page(statisticsPage(currentMonth))
                                      .withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    }

    void serveStall()
    {
        Response stalled = Response::page(statisticsPage("10"));
        stalled.stallAfter = 10;
        server.setResponse(kPath, stalled);
    }

    void serveGarbage()
    {
        server.setResponse(kPath, Response::page("<html>Wartungsarbeiten</html>")
                                      .withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    }

    // Requests that carried the credentials: one per check that reached the
    // server, since they go with its first request.
    int checks() const
    {
        int count = 0;
        for (const TestHttpServer::Request &request : server.requests())
            count += request.hasBasicCredentials ? 1 : 0;
        return count;
    }
};

} // namespace
