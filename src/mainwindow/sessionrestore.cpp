#include "mainwindow/sessionrestore.h"

#include <QGuiApplication>
#include <QSessionManager>

void KeepOutOfSessionRestore(QGuiApplication &app)
{
    // The hint goes to the session manager after both requests; a checkpoint
    // without logout only asks for the state, a logout may ask only to commit.
    const auto restartNever = [](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, restartNever,
                     Qt::DirectConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, restartNever,
                     Qt::DirectConnection);
}
