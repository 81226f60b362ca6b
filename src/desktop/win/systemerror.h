#pragma once

#include <windows.h>

#include <string>

// The system's description of an error code, in the user's language; the
// number itself when the system has no text for it.
std::wstring SystemErrorText(DWORD code);
