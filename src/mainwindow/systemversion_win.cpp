#include "mainwindow/versiontext.h"

#include <windows.h>

namespace {

// RtlGetVersion reports the real version; GetVersionEx reports 6.2 on every
// later system unless the program's manifest lists that system.
OSVERSIONINFOW systemVersionRecord()
{
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof(info);
    using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = ntdll
        ? reinterpret_cast<RtlGetVersionFunction>(GetProcAddress(ntdll, "RtlGetVersion"))
        : nullptr;
    if (rtlGetVersion)
        rtlGetVersion(&info);
    return info;
}

} // namespace

qint32 PackedWindowsVersion()
{
    const OSVERSIONINFOW info = systemVersionRecord();
    // The Windows 95 family keeps major and minor already in the upper bits.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return qint32(info.dwBuildNumber);
    return PackVersion(int(info.dwMajorVersion), int(info.dwMinorVersion),
                       int(info.dwBuildNumber));
}

QString SystemName()
{
    return QStringLiteral("Windows");
}
