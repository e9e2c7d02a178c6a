#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

class Node;

// What a node kind adds to the dump beyond the node's own state.
struct DumpFields {
    std::optional<std::string> text;
    std::optional<float> percent;
    std::optional<std::string> image;
};

class Dumpable {
public:
    virtual ~Dumpable() = default;
    virtual void dumpFields(DumpFields& out) const = 0;
};

namespace test {
struct DumpOptions {
    // Each node's rectangle in world space (the screen's design points) beside its own position:
    // "screen": [x, y, width, height].
    bool screenRects = false;
    // Indented over several lines instead of one.
    bool pretty = false;
    // When set, "enabled" after "visible" for each node it answers for (a tester's tool tells
    // which widgets a finger can press).
    std::function<std::optional<bool>(const Node*)> enabled;
};
// The tree as JSON: type, name, tag, z, position, size, visible, text, percent, image, children.
// Null means the running scene ("null" when none runs).
std::string dumpJson(Node* node = nullptr, const DumpOptions& options = {});
}  // namespace test

}  // namespace engine
