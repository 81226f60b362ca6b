/*
 * Puts the Windows autostart entry behind the AutostartEntry interface: each call converts between
 * QString and wide strings and hands the work to the Run-entry and Startup-shortcut helpers, keyed
 * by the program title. CreatePlatformAutostartEntry returns this implementation.
 */
#include "desktop/autostartentry.h"

#include "desktop/win/runentry.h"
#include "desktop/win/startupshortcut.h"
#include "desktop/win/systemerror.h"

#include <vector>

namespace {

// The file name of the program's shortcut in the Startup folder.
QString StartupShortcutName()
{
    return kProgramTitle + QStringLiteral(".lnk");
}

// The current user's Run value named after the program; the Startup folder
// is the shell's.
class WindowsAutostartEntry : public AutostartEntry {
public:
    bool exists() override { return RunEntryExists(m_name); }

    WriteResult set(const QString &program, const QStringList &arguments) override
    {
        std::vector<std::wstring> words;
        for (const QString &argument : arguments)
            words.push_back(argument.toStdWString());
        // A failed write yields the system error code, which is turned into the reason text; the
        // Run value was then not written.
        const LONG result = WriteRunEntry(m_name, program.toStdWString(), words);
        if (result == ERROR_SUCCESS)
            return {true, QString()};
        return {false, QString::fromStdWString(SystemErrorText(DWORD(result)))};
    }

    void remove() override { RemoveRunEntry(m_name); }

    QString location() const override { return QString::fromStdWString(RunEntryLocation(m_name)); }

    QString startupShortcut() override
    {
        return QString::fromStdWString(FindStartupShortcut(StartupShortcutName().toStdWString()));
    }

    ShortcutRemoval removeStartupShortcut(const QString &path) override
    {
        // The helper's own ShortcutRemoval is copied field by field into the interface's struct of
        // the same name; the leading :: selects the global type.
        const ::ShortcutRemoval removal = RemoveShortcut(path.toStdWString());
        return {removal.attributesReset, removal.deleted};
    }

private:
    const std::wstring m_name = kProgramTitle.toStdWString();
};

} // namespace

std::unique_ptr<AutostartEntry> CreatePlatformAutostartEntry()
{
    return std::make_unique<WindowsAutostartEntry>();
}
