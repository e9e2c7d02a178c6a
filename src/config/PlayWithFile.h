#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Configures {

// checkWithFile (config/Configures.h) that, when the set checks, runs whileInUse before the tables
// in use are back: the game may be started on the set as a launch would use it, provided nothing
// it made outlives the call. For the fuzz target that plays a downloaded table.
std::vector<std::string> checkWithFile(const std::string& file, const std::function<void()>& whileInUse);

}  // namespace Configures
