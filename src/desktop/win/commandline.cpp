#include "desktop/win/commandline.h"

namespace {

bool needsQuotes(const std::wstring &argument)
{
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

std::wstring quoteArgument(const std::wstring &argument)
{
    if (!needsQuotes(argument))
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote gets one more.
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // Doubled so that the closing quote stays a closing quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

} // namespace

std::wstring CommandLine(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    std::wstring line = L'"' + program + L'"';
    for (const std::wstring &argument : arguments)
        line += L' ' + quoteArgument(argument);
    return line;
}
