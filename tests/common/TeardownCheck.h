#pragma once

#include <string>
#include <vector>

namespace teardown {

// What global state is still held: controllers, models, timers, scheduled call-backs, open boxes;
// empty when the game is back to nothing. Every test program over the framework checks it after
// each test.
std::vector<std::string> leftBehind();

}  // namespace teardown
