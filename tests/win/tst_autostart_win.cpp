// The current user's Run value and the Startup-folder shortcut, against the
// registry and file system of the system the tests run on.

#include "check.h"

#include "desktop/win/commandline.h"
#include "desktop/win/registry.h"
#include "desktop/win/runentry.h"
#include "desktop/win/startupshortcut.h"
#include "desktop/win/systemerror.h"

#include <shellapi.h>

#include <optional>

namespace {

// A name of its own, so that a run on a machine with the program installed
// leaves the program's own entry alone.
const std::wstring kEntryName = L"Zevur-Ezaz (Test)";
// The file name that the Startup-folder rows create and that FindStartupShortcut is asked for, so
// both sides must use this one constant.
const std::wstring kShortcutName = L"Zevur-Ezaz.lnk";
// A path with both blanks and parentheses, so the run-entry tests also exercise the quoting that
// the command-line table checks.
const std::wstring kInstalledProgram = L"C:\\Program Files (x86)\\Zevur Ezaz\\Zevur-Ezaz.exe";

// The words the system's own parser reads from a command line.
std::vector<std::wstring> systemWords(const std::wstring &line)
{
    int count = 0;
    wchar_t **words = CommandLineToArgvW(line.c_str(), &count);
    // CommandLineToArgvW gives null on failure; the count is then taken as zero, so the vector
    // comes out empty instead of being built from a null range.
    std::vector<std::wstring> result(words, words + (words ? count : 0));
    // The strings were copied into the vector above, so the system's array can be released before
    // returning.
    LocalFree(words);
    return result;
}

// Reads only the value's registry type, with null data and size pointers, and gives nullopt when
// the key cannot be opened or the value is absent; the tests use that empty result to show a value
// is really gone.
std::optional<DWORD> valueType(HKEY root, const std::wstring &keyPath, const std::wstring &name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, nullptr);
    // The key is closed before the query result is looked at, so neither outcome keeps the handle
    // open.
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(type) : std::nullopt;
}

// The folder is named after the process id and the current tick count; a failed creation is not
// reported here, and the later makeFile check then fails instead.
std::wstring freshTemporaryFolder()
{
    wchar_t base[MAX_PATH + 1] = {};
    // GetTempPathW ends its path with a backslash, so the folder name is appended without a
    // separator.
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder =
        std::wstring(base) + L"zevur-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(GetTickCount64());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Any attribute result counts as existing, a folder included; only INVALID_FILE_ATTRIBUTES means
// absent.
bool fileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// CREATE_ALWAYS truncates an existing file, so the result is an empty normal file either way; the
// exclusive share mode lasts only until the handle is closed just below.
void makeFile(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

// Points the shell's Startup folder elsewhere while it lives.
class StartupFolderRedirect {
public:
    // Records whether the value existed, and its text, before overwriting it; m_had tells the
    // destructor whether to write m_old back or to delete the value again.
    explicit StartupFolderRedirect(const std::wstring &folder)
        : m_had(RegistryValueExists(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue))
        , m_old(RegistryReadText(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue))
    {
        set(folder);
    }
    ~StartupFolderRedirect()
    {
        if (m_had)
            set(m_old);
        else
            RegistryDeleteValue(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue);
    }
    // A copy would run the restore a second time from its own destructor.
    StartupFolderRedirect(const StartupFolderRedirect &) = delete;
    StartupFolderRedirect &operator=(const StartupFolderRedirect &) = delete;

    // A refused write is reported as a failure, because the lookups that follow would otherwise
    // read the real Startup folder.
    void set(const std::wstring &folder)
    {
        CHECK_EQUAL(RegistryWriteText(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue,
                                      folder),
                    LONG(ERROR_SUCCESS));
    }

private:
    bool m_had;
    std::wstring m_old;
};

} // namespace

// The program is always quoted; arguments only where they need it, in the
// form the system's parser reads back word for word.
TEST(commandLine)
{
    // Each row pairs a program and its arguments with the exact expected line; the same row also
    // gives the words the system's parser must read back.
    struct Row {
        const char *name;
        std::wstring program;
        std::vector<std::wstring> arguments;
        std::wstring line;
    };
    // Backslashes are doubled only before a quote: in the row with two backslashes and a quote
    // they become four, plus one more that escapes the quote, so five in all. A trailing backslash
    // is doubled because the closing quote follows it. An empty argument becomes "" so that it
    // still counts as a word.
    const Row rows[] = {
        {"plain", L"C:\\z\\z.exe", {L"/AUTOSTART"}, L"\"C:\\z\\z.exe\" /AUTOSTART"},
        {"blanks", L"C:\\Program Files\\Z\\z.exe", {L"/AUTOSTART"},
         L"\"C:\\Program Files\\Z\\z.exe\" /AUTOSTART"},
        {"blanks and parentheses", kInstalledProgram, {L"/AUTOSTART"},
         L"\"" + kInstalledProgram + L"\" /AUTOSTART"},
        {"quote in an argument", L"C:\\z.exe", {L"a\"b"}, L"\"C:\\z.exe\" \"a\\\"b\""},
        {"backslashes before a quote", L"C:\\z.exe", {L"a\\\\\"b"},
         L"\"C:\\z.exe\" \"a\\\\\\\\\\\"b\""},
        {"trailing backslash", L"C:\\z.exe", {L"a b\\"}, L"\"C:\\z.exe\" \"a b\\\\\""},
        {"backslashes elsewhere stay single", L"C:\\z.exe", {L"C:\\a b\\c"},
         L"\"C:\\z.exe\" \"C:\\a b\\c\""},
        {"empty argument", L"C:\\z.exe", {L""}, L"\"C:\\z.exe\" \"\""},
    };
    for (const Row &row : rows) {
        check::row() = row.name;
        CHECK_EQUAL(CommandLine(row.program, row.arguments), row.line);
        // The expected words are the program followed by the arguments unchanged, so the round
        // trip proves that the quoting loses nothing.
        std::vector<std::wstring> words{row.program};
        words.insert(words.end(), row.arguments.begin(), row.arguments.end());
        CHECK(systemWords(row.line) == words);
    }
}

TEST(runEntryWrittenReadRemoved)
{
    // Written under the test's own name into the current user's Run key; the value must read back
    // as the quoted line and be stored as plain REG_SZ.
    CHECK_EQUAL(WriteRunEntry(kEntryName, kInstalledProgram, {L"/AUTOSTART"}), LONG(ERROR_SUCCESS));

    CHECK(RunEntryExists(kEntryName));
    const std::wstring stored = RegistryReadText(HKEY_CURRENT_USER, kRunKeyPath, kEntryName);
    CHECK_EQUAL(stored, L"\"" + kInstalledProgram + L"\" /AUTOSTART");
    CHECK(systemWords(stored) == (std::vector<std::wstring>{kInstalledProgram, L"/AUTOSTART"}));
    CHECK(valueType(HKEY_CURRENT_USER, kRunKeyPath, kEntryName) == std::optional<DWORD>(REG_SZ));
    // The location is the root's full name, the Run key path and the value name, joined by
    // backslashes.
    CHECK_EQUAL(RunEntryLocation(kEntryName),
                L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\"
                    + kEntryName);

    // Written again (the program moved), the entry names the new place.
    CHECK_EQUAL(WriteRunEntry(kEntryName, L"D:\\Neu\\Zevur-Ezaz.exe", {L"/AUTOSTART"}),
                LONG(ERROR_SUCCESS));
    CHECK_EQUAL(RegistryReadText(HKEY_CURRENT_USER, kRunKeyPath, kEntryName),
                std::wstring(L"\"D:\\Neu\\Zevur-Ezaz.exe\" /AUTOSTART"));

    RemoveRunEntry(kEntryName);
    CHECK(!RunEntryExists(kEntryName));
    // An empty valueType shows the value itself is gone, not only that RunEntryExists stops seeing
    // it.
    CHECK(!valueType(HKEY_CURRENT_USER, kRunKeyPath, kEntryName));
    RemoveRunEntry(kEntryName); // nothing left to remove: no harm
    CHECK(!RunEntryExists(kEntryName));
}

// The machine's run key and the run-once key are neither looked at nor touched.
TEST(otherRunKeysUntouched)
{
    struct Row {
        const char *name;
        HKEY root;
        std::wstring keyPath;
    };
    const Row rows[] = {
        {"run once", HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
        {"all users", HKEY_LOCAL_MACHINE, kRunKeyPath},
    };
    for (const Row &row : rows) {
        check::row() = row.name;
        // A value of the same name is planted in the other key first; where the key is not
        // writable, as HKEY_LOCAL_MACHINE is for a user without administrator rights, the row is
        // skipped instead of failed.
        if (RegistryWriteText(row.root, row.keyPath, kEntryName, L"C:\\x.exe /AUTOSTART")
            != ERROR_SUCCESS) {
            std::printf("SKIP otherRunKeysUntouched row %s: the key is not writable here\n",
                        row.name);
            continue;
        }
        // The planted value must not count, so the lookup reads the current user's Run key alone.
        CHECK(!RunEntryExists(kEntryName));
        CHECK_EQUAL(WriteRunEntry(kEntryName, kInstalledProgram, {L"/AUTOSTART"}),
                    LONG(ERROR_SUCCESS));
        RemoveRunEntry(kEntryName);
        // Writing and removing the user's own entry must leave the planted text exactly as it was.
        CHECK_EQUAL(RegistryReadText(row.root, row.keyPath, kEntryName),
                    std::wstring(L"C:\\x.exe /AUTOSTART"));
        // Deleted directly, since RemoveRunEntry must not reach this key.
        RegistryDeleteValue(row.root, row.keyPath, kEntryName);
    }
}

// A write that fails says so, and the system's words say why.
TEST(failedWriteSaysWhy)
{
    // With a null root the write is expected to fail, which yields a real system error code to
    // turn into text without touching any key.
    const LONG result = RegistryWriteText(nullptr, kRunKeyPath, kEntryName, L"C:\\x.exe");
    CHECK(result != ERROR_SUCCESS);
    const std::wstring why = SystemErrorText(DWORD(result));
    CHECK(!why.empty());
    // The text must come back without a trailing line break or full stop.
    CHECK(why.back() != L'\n' && why.back() != L'.');
    // For this code the text is the word "error" followed by the code in decimal.
    CHECK_EQUAL(SystemErrorText(0xDEAD), std::wstring(L"error 57005"));
}

// The shortcut in the Startup folder, as the start-up finds and replaces it
// by the run entry: only a normal file counts; a read-only one is made
// deletable; one held open by another program stays.
TEST(startupShortcutReplaced)
{
    enum Kind { Normal, ReadOnly, Hidden, System, Folder, HeldOpen };
    struct Row {
        const char *name;
        Kind kind;
        bool found;
        bool deleted;
    };
    // found says whether FindStartupShortcut must return the path, and deleted whether
    // RemoveShortcut must then manage to delete it; the held-open file is found but survives.
    const Row rows[] = {
        {"normal shortcut", Normal, true, true},
        {"read-only shortcut", ReadOnly, true, true},
        {"hidden shortcut", Hidden, false, false},
        {"system shortcut", System, false, false},
        {"folder of that name", Folder, false, false},
        {"shortcut held open", HeldOpen, true, false},
    };
    for (const Row &row : rows) {
        check::row() = row.name;
        const std::wstring folder = freshTemporaryFolder();
        // Each row gets its own folder and its own redirect, so nothing left by one row is seen by
        // the next, and the setting is restored when the redirect leaves scope at the end of the
        // iteration.
        const StartupFolderRedirect redirect(folder);
        const std::wstring path = folder + L"\\" + kShortcutName;
        HANDLE held = INVALID_HANDLE_VALUE;
        switch (row.kind) {
        case Folder:
            CHECK(CreateDirectoryW(path.c_str(), nullptr));
            break;
        case HeldOpen:
            makeFile(path);
            // Share mode 0 refuses every other opener, so the deletion inside RemoveShortcut fails
            // while this handle stays open.
            held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            CHECK(held != INVALID_HANDLE_VALUE);
            break;
        case Normal:
            makeFile(path);
            break;
        case ReadOnly:
        case Hidden:
        case System: {
            makeFile(path);
            const DWORD attributes = row.kind == ReadOnly ? FILE_ATTRIBUTE_READONLY
                : row.kind == Hidden                      ? FILE_ATTRIBUTE_HIDDEN
                                                          : FILE_ATTRIBUTE_SYSTEM;
            CHECK(SetFileAttributesW(path.c_str(), attributes));
            // Reading the attribute back confirms the setup took effect, so a not-found result
            // comes from the attribute and not from a failed setup.
            CHECK_EQUAL(GetFileAttributesW(path.c_str()) & attributes, attributes);
            break;
        }
        }

        const std::wstring shortcut = FindStartupShortcut(kShortcutName);
        CHECK_EQUAL(shortcut, row.found ? path : std::wstring());
        if (row.found) {
            const ShortcutRemoval removal = RemoveShortcut(shortcut);
            // Resetting the attributes is required in every found row, even the one where deletion
            // then fails.
            CHECK(removal.attributesReset);
            CHECK_EQUAL(removal.deleted, row.deleted);
            // The run entry is written whatever the removal's outcome, as the start-up does when
            // it replaces the shortcut; it is removed again so the next row starts without it.
            CHECK_EQUAL(WriteRunEntry(kEntryName, kInstalledProgram, {L"/AUTOSTART"}),
                        LONG(ERROR_SUCCESS));
            CHECK(RunEntryExists(kEntryName));
            RemoveRunEntry(kEntryName);
        }
        // Rows that are not found are never removed, so their file or folder must still be there.
        CHECK_EQUAL(fileExists(path), !row.deleted);

        // The handle is closed before deleting, or the delete would fail; each cleanup call that
        // does not fit the row's kind simply fails without harm.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        RemoveDirectoryW(path.c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

// The folder as the shell records it, with or without a trailing backslash;
// no folder recorded, no shortcut.
TEST(startupFolder)
{
    const std::wstring folder = freshTemporaryFolder();
    const std::wstring path = folder + L"\\" + kShortcutName;
    makeFile(path);
    {
        // Written with a trailing backslash, which StartupFolder must return unchanged, while the
        // shortcut path must still have a single separator.
        StartupFolderRedirect redirect(folder + L"\\");
        CHECK_EQUAL(StartupFolder(), folder + L"\\");
        CHECK_EQUAL(FindStartupShortcut(kShortcutName), path);

        // Deleting the value inside the redirect's scope covers the case where no folder is
        // recorded; the destructor then restores the user's earlier state.
        RegistryDeleteValue(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue);
        CHECK_EQUAL(StartupFolder(), std::wstring());
        CHECK_EQUAL(FindStartupShortcut(kShortcutName), std::wstring());
    }
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
}
