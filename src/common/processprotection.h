#pragma once

#include <QByteArrayView>

// Set to 1 to keep core dumps (and debuggers attaching) possible, for
// tracking down a crash; they then hold the password.
inline constexpr QByteArrayView kCoreDumpsVariable = "ZEVUR_EZAZ_CORE_DUMPS";

// Keeps the password in this process's memory away from core dumps and
// from other programs of the same user attaching to read it, unless the
// environment variable above asks for dumps. Call first thing in main.
void ProtectProcessMemory();
