/*
 * Reads the running Windows version through RtlGetVersion, looked up at run time in the loaded
 * ntdll.dll.
 */
#include "desktop/win/systemversion.h"

SystemVersion RunningSystemVersion()
{
    using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = ntdll
        ? reinterpret_cast<RtlGetVersionFunction>(
              reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
        : nullptr;
    OSVERSIONINFOW record {};
    record.dwOSVersionInfoSize = sizeof(record);
    // A nonzero status from the call also gives the all-zero version.
    if (!rtlGetVersion || rtlGetVersion(&record) != 0)
        return SystemVersion();
    return {record.dwMajorVersion, record.dwMinorVersion, record.dwBuildNumber};
}
