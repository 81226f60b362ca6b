#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class ShellOpener;

// What the About dialog takes from its surroundings, so that tests can set
// the date, the screen and the system it reports.
struct AboutEnvironment {
    ShellOpener *opener = nullptr;
    std::function<QDate()> today;
    std::function<QRect()> screenGeometry;         // in pixels
    std::function<QString()> systemNameAndVersion; // for the mail subject
};

// The environment of the running program: the system clock, the primary
// screen and the running system.
AboutEnvironment DesktopAboutEnvironment(ShellOpener &opener);

// Moves a window to the middle of the screen: half of the difference of the
// outer sizes, worked out in twips with the remainder dropped.
void CenterOnScreen(QWidget &window, const QRect &screen);

// The About dialog: version, what the program does, and the ways to the
// maker (mail, home page, page about the maker). A window of its own without
// owner and without task-bar button; closing it unloads it.
class InfoFormFreeware : public QWidget {
    Q_OBJECT
public:
    // Builds the dialog and runs its load step (placement, caption, text).
    explicit InfoFormFreeware(const AboutEnvironment &environment);

    // The dialog's button handler; index as in the dialog's button array.
    void onBtnClicked(int index);

    // The About text as built by the load step, lines separated by CR.
    QString aboutText() const { return aboutText_; }

signals:
    // The dialog is being unloaded; it is deleted right after.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QLabel *buildBanner();
    void addButton(int index, const QString &caption, const QString &toolTip, const QRect &twips);
    void load();

    AboutEnvironment environment_;
    QLabel *image1_ = nullptr;
    QLabel *label0_ = nullptr;
    QString aboutText_;
};
