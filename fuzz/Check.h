#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run when a property that the code under test promises does not
// hold: names it on standard error and traps, so that the fuzzer keeps the
// input as a crash. The message is all that tells one property from another.
inline void Check(bool holds, const char* property) {
    if (holds)
        return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::fflush(stderr);
    __builtin_trap();
}
