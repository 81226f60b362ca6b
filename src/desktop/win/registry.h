#pragma once

#include <windows.h>

#include <string>

// The registry as the autostart entry uses it: text values addressed by
// root, key path and value name.

bool RegistryValueExists(HKEY root, const std::wstring &keyPath, const std::wstring &valueName);

// The text of a string value; empty when the key or the value is missing,
// cannot be read or holds no text.
std::wstring RegistryReadText(HKEY root, const std::wstring &keyPath,
                              const std::wstring &valueName);

// Writes a REG_SZ value, creating the key and its missing parents. Returns
// the system's error code, ERROR_SUCCESS when the value was written.
LONG RegistryWriteText(HKEY root, const std::wstring &keyPath, const std::wstring &valueName,
                       const std::wstring &data);

void RegistryDeleteValue(HKEY root, const std::wstring &keyPath, const std::wstring &valueName);
