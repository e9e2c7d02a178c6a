#pragma once

#include <cstddef>

namespace fuzzdata {

// libFuzzer's first call, with no input, counts no coverage: a target that launches the game once
// skips it, so that the launch waits for the first input that counts and what it reaches shows.
inline bool skipUncountedFirstCall(std::size_t size) {
    static bool called = false;
    const bool skip = !called && size == 0;
    called = true;
    return skip;
}

}  // namespace fuzzdata
