#include "check.h"

int main()
{
    for (const check::Test &test : check::registry()) {
        const int before = check::failures();
        check::row().clear();
        test.run();
        std::printf("%s %s\n", check::failures() == before ? "PASS" : "FAIL", test.name);
    }
    std::printf("%d checks failed\n", check::failures());
    return check::failures() == 0 ? 0 : 1;
}
