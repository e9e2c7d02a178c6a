#pragma once

#include <string>
#include <string_view>

#include "engine/Node.h"

namespace engine::ui {

// Reads the project's JSON layouts under the names the game asks for ("confirm.csb").
class LayoutLoader {
public:
    // A new autoreleased tree, or null (logged with the file and the JSON path of the fault) for a
    // missing file, one too big (1 MiB, 64 levels, 10,000 nodes) or off the format.
    static Node* load(const std::string& file);
    // The same from text; *error gets "PATH: problem".
    static Node* parse(std::string_view json, std::string* error);
    // Whether the node is, or is inside, a tree that load() made.
    static bool isLoaded(const Node* node);

    static constexpr std::size_t kMaxBytes = 1U << 20;
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxNodes = 10000;
};

}  // namespace engine::ui

namespace engine {
namespace test {
std::uint64_t lookupMisses();
}  // namespace test
// findByName / childByName (which themselves report a miss under a loaded layout).
Node* seekByName(Node* root, std::string_view name);
Node* seekChild(Node* parent, std::string_view name);
}  // namespace engine
