// Breaks one soft invariant and then says that it went on: the program the soft-assert switch is
// tested on, built with exactly the flags of the application.

#include "Platform/SoftAssert.h"

#include <cstdio>

int main(int argc, char **)
{
    const bool broken = argc > 0;
    QS_SOFT_ASSERT(!broken);
    std::fputs("recovered\n", stdout);
    return 0;
}
