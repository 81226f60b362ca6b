#include "common/processprotection.h"

// Windows has no switch of this kind: crash dumps are taken by Windows Error
// Reporting by its own settings, and a program of the same user may read
// this process's memory anyway. Nothing to do.
void ProtectProcessMemory() {}
