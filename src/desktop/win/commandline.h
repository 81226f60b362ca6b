#pragma once

#include <string>
#include <vector>

// A command line that starts program with arguments, as the system and the
// C runtime read it back: the program always in double quotes (its word ends
// at the next quote, with no escapes, and a path with blanks must not be
// read as a shorter one); an argument with blanks, tabs or quotes, or an
// empty one, in double quotes, a quote inside it escaped by a backslash and
// backslashes doubled only where they stand before a quote.
std::wstring CommandLine(const std::wstring &program, const std::vector<std::wstring> &arguments);
