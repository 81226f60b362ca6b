// The connection state through the internet library loaded at run time: the
// system's own, none at all, and stand-ins with and without the function
// that names the connection.

#include "check.h"

#include "desktop/win/wininetstate.h"

#include <wininet.h>

namespace {

const wchar_t kNamingLibrary[] = L"fakewininet-named.dll";
const wchar_t kPlainLibrary[] = L"fakewininet-plain.dll";

using SetConnection = void (*)(BOOL online, DWORD flags, const wchar_t *name);
using LastNameLength = DWORD (*)();

// A function of a stand-in library, which the state under test keeps loaded.
template<typename Function>
Function standIn(const wchar_t *library, const char *name)
{
    // GetModuleHandleW finds only a library that is already loaded, so this must run while the
    // state object holds it; the result is null when the library or the name is missing, and the
    // callers check for that.
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(library), name)));
}

} // namespace

// Whatever the machine's connection, the system's library answers.
TEST(systemLibraryAnswers)
{
    // The default constructor loads the system's library; whether the machine is online is
    // printed, not checked.
    const WininetConnectionState wininet;
    CHECK(wininet.libraryLoaded());
    CHECK(wininet.namesConnections());
    const WininetConnectionState::State state = wininet.connectedState();
    std::printf("     the system says: %s, flags 0x%lx, connection %s\n",
                state.online ? "online" : "offline", state.flags,
                check::printable(state.name).c_str());
    // The name must be strictly shorter than the buffer, which leaves room for its terminating
    // NUL.
    CHECK(state.name.size() < WininetConnectionState::kNameBufferSize);
}

TEST(missingLibraryRefused)
{
    // A library that cannot be loaded gives offline and an empty name, not an error.
    const WininetConnectionState wininet(L"zevur-no-such-library.dll");
    CHECK(!wininet.libraryLoaded());
    CHECK(!wininet.namesConnections());
    const WininetConnectionState::State state = wininet.connectedState();
    CHECK(!state.online);
    CHECK_EQUAL(state.name, std::wstring());
}

// An old library tells only whether the system is online.
TEST(libraryWithoutNames)
{
    const WininetConnectionState wininet(kPlainLibrary);
    CHECK(wininet.libraryLoaded());
    CHECK(!wininet.namesConnections());
    const auto setConnection = standIn<SetConnection>(kPlainLibrary, "FakeSetConnection");
    CHECK(setConnection);
    if (!setConnection)
        return;

    // A name is set but must not come back, since this library cannot report one; the flags still
    // mark the connection as a LAN.
    setConnection(TRUE, INTERNET_CONNECTION_LAN, L"LAN-Verbindung");
    const WininetConnectionState::State online = wininet.connectedState();
    CHECK(online.online);
    CHECK_EQUAL(online.name, std::wstring());
    CHECK(WininetConnectionState::isLan(online.flags));

    setConnection(FALSE, 0, L"");
    CHECK(!wininet.connectedState().online);
}

// The name ends at its NUL; whether it is a LAN the flags say, not the name.
TEST(namedConnection)
{
    const WininetConnectionState wininet(kNamingLibrary);
    CHECK(wininet.libraryLoaded());
    CHECK(wininet.namesConnections());
    const auto setConnection = standIn<SetConnection>(kNamingLibrary, "FakeSetConnection");
    const auto lastNameLength = standIn<LastNameLength>(kNamingLibrary, "FakeLastNameLength");
    CHECK(setConnection && lastNameLength);
    if (!setConnection || !lastNameLength)
        return;

    struct Row {
        const char *name;
        BOOL online;
        DWORD flags;
        std::wstring connection;
        bool lan;
    };
    // The lan column follows the flags only: the modem named like a LAN is not one, and the LAN
    // with no name is one.
    const Row rows[] = {
        {"LAN", TRUE, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED, L"LAN-Verbindung",
         true},
        {"LAN of another name", TRUE, INTERNET_CONNECTION_LAN, L"Ethernet 2", true},
        {"modem named like a LAN", TRUE, INTERNET_CONNECTION_MODEM, L"LAN-Party DSL", false},
        {"dial-up with umlauts", TRUE, INTERNET_CONNECTION_MODEM, L"Verbindung über ISDN", false},
        {"online without a name", TRUE, INTERNET_CONNECTION_LAN, L"", true},
        {"offline", FALSE, INTERNET_CONNECTION_OFFLINE, L"", false},
    };
    for (const Row &row : rows) {
        check::row() = row.name;
        setConnection(row.online, row.flags, row.connection.c_str());
        const WininetConnectionState::State state = wininet.connectedState();
        CHECK_EQUAL(state.online, row.online != FALSE);
        CHECK_EQUAL(state.name, row.connection);
        CHECK_EQUAL(state.flags, row.flags);
        CHECK_EQUAL(WininetConnectionState::isLan(state.flags), row.lan);
        CHECK_EQUAL(lastNameLength(), WininetConnectionState::kNameBufferSize);
    }
}

TEST(cutAtNul)
{
    struct Row {
        const char *name;
        std::wstring buffer;
        std::wstring expected;
    };
    // Counted constructors keep the embedded NULs, which a plain literal would cut off. For
    // "abc\0def  ", nine characters, the result is "abc"; with no NUL, the whole buffer is kept,
    // trailing blank included.
    const Row rows[] = {
        {"NUL inside", std::wstring(L"abc\0def  ", 9), L"abc"},
        {"NUL first", std::wstring(L"\0abc", 4), L""},
        {"no NUL", L"abc ", L"abc "},
        {"empty", L"", L""},
    };
    for (const Row &row : rows) {
        check::row() = row.name;
        CHECK_EQUAL(CutAtNul(row.buffer.data(), row.buffer.size()), row.expected);
    }
}
