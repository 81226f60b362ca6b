#pragma once

#include <QString>

class AutostartEntry;
class MessageBoxes;
class TriStateBox;

// The switch on the command line of the autostart entry: the program starts
// hidden, waits for a connection and checks once.
inline const QString kAutostartSwitch = QStringLiteral("/AUTOSTART");

// The "Auto&start" box of the main window and the autostart entry it stands for.
class Autostart {
public:
    // exePath: the program's executable, as the entry shall start it.
    Autostart(AutostartEntry &entry, MessageBoxes &boxes, QString exePath);

    // Once at start-up: replaces a shortcut in the Startup folder by the
    // entry, then sets the box from the entry and marks it ready.
    void CheckAutostartEntry(TriStateBox &AutoStartChk);
    // From the box's click handler: writes or deletes the entry, once the
    // box is marked ready. An entry that cannot be written unticks the box
    // again (deleting nothing); the result is then the text for the status
    // line, else empty.
    QString ToggleAutostart(TriStateBox &AutoStartChk);

private:
    void removeShortcut(const QString &path);

    AutostartEntry &m_entry;
    MessageBoxes &m_boxes;
    QString m_exePath;
};
