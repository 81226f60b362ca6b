#pragma once

#include <windows.h>

struct SystemVersion {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
};

// The running system's version as RtlGetVersion (ntdll.dll, looked up at run
// time) reports it; GetVersionEx reports 6.2 on every later system unless the
// program's manifest names that system. All zero when ntdll lacks the function.
SystemVersion RunningSystemVersion();
