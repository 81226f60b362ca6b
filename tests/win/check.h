#pragma once

// A small harness for the Win32 tests, which run without Qt: TEST registers
// a function, CHECK and CHECK_EQUAL note a failure with its place and the
// table row in hand and go on, main runs every test and fails when any check
// failed.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace check {

struct Test {
    const char *name;
    void (*run)();
};

inline std::vector<Test> &registry()
{
    static std::vector<Test> tests;
    return tests;
}

inline int &failures()
{
    static int count = 0;
    return count;
}

// The row of a table the current checks belong to; empty outside tables.
inline std::string &row()
{
    static std::string name;
    return name;
}

struct Registration {
    Registration(const char *name, void (*run)()) { registry().push_back({name, run}); }
};

inline std::string printable(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return '"' + utf8 + '"';
}
inline std::string printable(const wchar_t *text) { return printable(std::wstring(text)); }
inline std::string printable(bool value) { return value ? "true" : "false"; }
template<typename Number>
std::string printable(Number value)
{
    return std::to_string(value);
}

inline void fail(const char *file, int line, const std::string &what)
{
    ++failures();
    std::printf("FAIL %s:%d%s%s: %s\n", file, line, row().empty() ? "" : " row ",
                row().c_str(), what.c_str());
}

} // namespace check

#define TEST(name)                                                                                 \
    static void name();                                                                            \
    static const check::Registration name##Registration(#name, name);                              \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            check::fail(__FILE__, __LINE__, #condition);                                           \
    } while (false)

#define CHECK_EQUAL(actual, expected)                                                              \
    do {                                                                                           \
        const auto &actualValue = (actual);                                                        \
        const auto &expectedValue = (expected);                                                    \
        if (!(actualValue == expectedValue))                                                       \
            check::fail(__FILE__, __LINE__,                                                        \
                        std::string(#actual) + " is " + check::printable(actualValue)              \
                            + ", expected " + check::printable(expectedValue));                    \
    } while (false)
