#include "mainwindow/aboutdialoglauncher.h"

AboutDialogLauncher::AboutDialogLauncher(const AboutEnvironment &environment, QObject *parent)
    : QObject(parent)
    , environment_(environment)
{
}

AboutDialogLauncher::~AboutDialogLauncher()
{
    delete dialog_;
}

void AboutDialogLauncher::ShowAboutDialog()
{
    if (!dialog_) {
        dialog_ = new InfoFormFreeware(environment_);
        // The closed dialog is deleted only later; from the moment it closes
        // the next call must build a new one.
        connect(dialog_, &InfoFormFreeware::unloaded, this, [this] {
            dialog_ = nullptr;
            emit dialogUnloaded();
        });
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
