/*
 * Turns a system error code into the system's message text, trimmed of its trailing line break,
 * blanks and period.
 */
#include "desktop/win/systemerror.h"

std::wstring SystemErrorText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // With no text, the number is used instead, as in "error 5".
    if (length == 0)
        return L"error " + std::to_wstring(code);
    std::wstring message(text, length);
    LocalFree(text);
    // The system ends its texts with a line break.
    message.erase(message.find_last_not_of(L"\r\n .") + 1);
    return message;
}
