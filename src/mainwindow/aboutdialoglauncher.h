#pragma once

#include "mainwindow/infoformfreeware.h"

#include <QObject>
#include <QPointer>

// Keeps the one About dialog of the program. The dialog has no owner window,
// so it stays when the main window is hidden or closed.
class AboutDialogLauncher : public QObject {
    Q_OBJECT
public:
    explicit AboutDialogLauncher(const AboutEnvironment &environment, QObject *parent = nullptr);
    ~AboutDialogLauncher() override;

    // Loads the dialog unless it is loaded, shows it modeless and returns at
    // once. A loaded dialog is shown again as it is, not rebuilt.
    void ShowAboutDialog();

    // The loaded dialog, or null when it is not loaded.
    InfoFormFreeware *dialog() const { return dialog_; }

signals:
    // The dialog was unloaded (closed by the user or by its button).
    void dialogUnloaded();

private:
    AboutEnvironment environment_;
    QPointer<InfoFormFreeware> dialog_;
};
