#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>

// How long a test waits before it calls something hung. The sanitized build runs every process
// several times slower, and CI shares two cores with other work, so every bound that only catches
// a hang grows with the build: a slow start is not a hang.
//
// A bound that tells two behaviours apart ("at once" against "after the ten-second wait") must
// not lean on this: it tells them apart by what the program says, or makes the long behaviour
// longer, and keeps its bound far from both.
namespace QuillstemTest {

// QUILLSTEM_TEST_BOUND_SCALE, a whole number from 1 to 20: CTest sets it to 3 in the sanitized
// build, as it triples the areas' own limits there; 1 when unset. Set it by hand to run a test
// binary of that build on its own, or on a slower machine.
inline int boundScale()
{
    static const int scale = [] {
        bool valid = false;
        const int wanted = qEnvironmentVariableIntValue("QUILLSTEM_TEST_BOUND_SCALE", &valid);
        return valid && wanted >= 1 && wanted <= 20 ? wanted : 1;
    }();
    return scale;
}

// A hang-catching bound of `plain` in an uninstrumented build on an idle machine.
inline std::chrono::milliseconds hangBound(std::chrono::milliseconds plain)
{
    return plain * boundScale();
}

// The same in the milliseconds Qt's waits take.
inline int hangBoundMs(int plainMilliseconds)
{
    return plainMilliseconds * boundScale();
}

} // namespace QuillstemTest
