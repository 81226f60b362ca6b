#pragma once

#include <optional>

// The entry of the program's command-line mode, called first thing in
// main(), before any application object exists. When the command line asks
// for the headless check (see IsHeadlessCommandLine: --check, --help,
// --version, -h, -V, or an unknown option, which is an error), runs it with
// a core application only, so no display is needed, and returns the exit
// code.
// Otherwise returns nothing and main() goes on to the window; "/AUTOSTART"
// and every other command line keep their meaning there.
std::optional<int> HeadlessDispatch(int &argc, char **argv);
