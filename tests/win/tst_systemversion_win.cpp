// The system version as RtlGetVersion reports it, against what the system
// records of itself in the registry.

#include "check.h"

#include "desktop/win/registry.h"
#include "desktop/win/systemversion.h"

#include <optional>
#include <string>

namespace {

const std::wstring kCurrentVersionKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<DWORD> recordedNumber(const std::wstring &name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey.c_str(), name.c_str(), RRF_RT_REG_DWORD,
                     nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

TEST(systemVersion)
{
    const SystemVersion version = RunningSystemVersion();
    const std::wstring text = std::to_wstring(version.major) + L'.' + std::to_wstring(version.minor)
        + L'.' + std::to_wstring(version.build);
    std::printf("     the system is Windows %s\n", check::printable(text).c_str());

    // Windows 10 and later record major and minor as numbers; older systems
    // (and Wine set to one of them) as "major.minor", which later ones
    // freeze at "6.3".
    const std::optional<DWORD> major = recordedNumber(L"CurrentMajorVersionNumber");
    const std::optional<DWORD> minor = recordedNumber(L"CurrentMinorVersionNumber");
    const std::wstring recorded = major && minor
        ? std::to_wstring(*major) + L'.' + std::to_wstring(*minor)
        : RegistryReadText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"CurrentVersion");
    const std::wstring build =
        RegistryReadText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"CurrentBuildNumber");
    CHECK_EQUAL(text, recorded + L'.' + build);
    CHECK(version.major >= 5);
}
