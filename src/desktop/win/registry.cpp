/*
 * Wraps the Win32 registry calls that test, read, write and delete text values. Testing, reading
 * and deleting open the key through OpenKey, which keeps the open's result and closes the handle
 * only if the open succeeded. Writing creates the key itself and closes it by hand. Every call
 * opens the key afresh, so no handle is kept between calls.
 */
#include "desktop/win/registry.h"

#include <vector>

namespace {

// Closes the key when it goes out of scope.
class OpenKey {
public:
    // m_key is declared before m_result, so its null initializer runs before RegOpenKeyExW writes
    // into it.
    OpenKey(HKEY root, const std::wstring &keyPath, REGSAM access)
        : m_result(RegOpenKeyExW(root, keyPath.c_str(), 0, access, &m_key))
    {
    }
    ~OpenKey()
    {
        if (m_result == ERROR_SUCCESS)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    bool isOpen() const { return m_result == ERROR_SUCCESS; }
    HKEY handle() const { return m_key; }

private:
    HKEY m_key = nullptr;
    LONG m_result;
};

// An REG_EXPAND_SZ value is returned as stored, with its variables left unexpanded.
bool isText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

} // namespace

bool RegistryValueExists(HKEY root, const std::wstring &keyPath, const std::wstring &valueName)
{
    const OpenKey key(root, keyPath, KEY_QUERY_VALUE);
    // Null type, data and size pointers only ask whether the value is there; a value of any type
    // counts.
    return key.isOpen()
        && RegQueryValueExW(key.handle(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr)
        == ERROR_SUCCESS;
}

// The value may grow between asking its size and reading it; then the size
// is asked again. A stored value need not end in a NUL, or may end in several.
std::wstring RegistryReadText(HKEY root, const std::wstring &keyPath,
                              const std::wstring &valueName)
{
    const OpenKey key(root, keyPath, KEY_QUERY_VALUE);
    if (!key.isOpen())
        return std::wstring();
    DWORD type = 0;
    DWORD bytes = 0;
    LONG result = RegQueryValueExW(key.handle(), valueName.c_str(), nullptr, &type, nullptr, &bytes);
    std::vector<wchar_t> buffer;
    // ERROR_MORE_DATA from the second query means the value grew. bytes then holds the new size,
    // and the loop tries again with it.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        if (!isText(type))
            return std::wstring();
        // One extra wchar_t leaves room for a NUL the value may lack; for example, 10 bytes give 6
        // characters.
        buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(buffer.size() * sizeof(wchar_t));
        result = RegQueryValueExW(key.handle(), valueName.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE *>(buffer.data()), &bytes);
        if (result == ERROR_SUCCESS) {
            // bytes now holds the size actually read, and cutting at the first NUL drops any
            // trailing ones.
            std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
            return text.substr(0, text.find(L'\0'));
        }
    }
    return std::wstring();
}

LONG RegistryWriteText(HKEY root, const std::wstring &keyPath, const std::wstring &valueName,
                       const std::wstring &data)
{
    HKEY key = nullptr;
    const LONG created = RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_SET_VALUE, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    // The terminating NUL is stored with the text.
    const DWORD bytes = DWORD((data.size() + 1) * sizeof(wchar_t));
    const LONG written = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE *>(data.c_str()), bytes);
    // The key is closed whatever RegSetValueExW returned.
    RegCloseKey(key);
    return written;
}

void RegistryDeleteValue(HKEY root, const std::wstring &keyPath, const std::wstring &valueName)
{
    const OpenKey key(root, keyPath, KEY_SET_VALUE);
    if (key.isOpen())
        RegDeleteValueW(key.handle(), valueName.c_str());
}
