#include "common/processprotection.h"

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

// A process that is not dumpable writes no core file, and ptrace attach by
// the same user is refused: what password-handling desktop programs do.
void ProtectProcessMemory()
{
    const char *wanted = std::getenv(kCoreDumpsVariable.data());
    if (wanted && std::strcmp(wanted, "1") == 0)
        return;
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
