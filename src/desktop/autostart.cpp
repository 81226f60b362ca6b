#include "desktop/autostart.h"

#include "common/messageboxes.h"
#include "common/tristatebox.h"
#include "desktop/autostartentry.h"

#include <QDebug>

namespace {

const QString kReadyMarker = QStringLiteral("OK");
const QString kWriteFailed = QStringLiteral("Autostart-Eintrag konnte nicht geschrieben werden: ");

} // namespace

Autostart::Autostart(AutostartEntry &entry, MessageBoxes &boxes, QString exePath)
    : m_entry(entry)
    , m_boxes(boxes)
    , m_exePath(std::move(exePath))
{
}

// The order of marker and box is what decides: with the marker set first,
// checking the box writes the entry (the shortcut is replaced by it); with
// the marker set last, the box only mirrors the entry.
void Autostart::CheckAutostartEntry(TriStateBox &AutoStartChk)
{
    const QString shortcut = m_entry.startupShortcut();
    if (!shortcut.isEmpty()) {
        removeShortcut(shortcut);
        AutoStartChk.setTag(kReadyMarker);
        AutoStartChk.setValue(TriStateBox::Checked);
        return;
    }
    AutoStartChk.setValue(m_entry.exists() ? TriStateBox::Checked : TriStateBox::Unchecked);
    AutoStartChk.setTag(kReadyMarker);
}

// Failures are reported but do not stop the replacement: the box is checked
// and the entry written all the same.
void Autostart::removeShortcut(const QString &path)
{
    const AutostartEntry::ShortcutRemoval removal = m_entry.removeStartupShortcut(path);
    if (!removal.attributesReset)
        m_boxes.inform(QStringLiteral("Attribute nicht löschbar: ") + path,
                       MessageBoxes::Icon::Information);
    if (!removal.deleted)
        m_boxes.inform(QStringLiteral("Datei nicht löschbar: ") + path,
                       MessageBoxes::Icon::Information);
}

QString Autostart::ToggleAutostart(TriStateBox &AutoStartChk)
{
    if (AutoStartChk.tag().isEmpty())
        return QString();
    if (AutoStartChk.value() == TriStateBox::Unchecked) {
        m_entry.remove();
        return QString();
    }
    const AutostartEntry::WriteResult result = m_entry.set(m_exePath, {kAutostartSwitch});
    if (result.written)
        return QString();
    // A ticked box would promise a start at logon that will not happen. The
    // marker is cleared meanwhile, so the click this raises deletes nothing.
    AutoStartChk.setTag(QString());
    AutoStartChk.setValue(TriStateBox::Unchecked);
    AutoStartChk.setTag(kReadyMarker);
    const QString failure = kWriteFailed + m_entry.location();
    // The status line has room for where; why goes to the diagnostics.
    qWarning().noquote() << failure << '-' << result.reason;
    return failure;
}
