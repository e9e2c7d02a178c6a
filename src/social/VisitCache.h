#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

// The visited players' saves kept on the device to show their towers at once: one file "_f<uid>"
// per player in the writable folder, at most kLimit of them. A file's time is that of the last
// visit it served; writing one past the bound removes the least recently visited.
namespace VisitCache {

inline constexpr std::size_t kLimit = 20;
inline constexpr const char* kFormat = "f_%d";

std::string path(int uid);
// Writes the save as that player's and makes it the most recent; false when it was not written.
bool store(int uid, const rapidjson::Document& save);
// The cached save of that player served a visit: it is the most recent now.
void touch(int uid);

}  // namespace VisitCache
