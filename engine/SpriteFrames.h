#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

// A named piece of a sheet; it names its texture without holding it.
struct SpriteFrame {
    std::string name;
    std::string texture;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

class SpriteFrames {
public:
    static SpriteFrames& instance();

    // Reads the JSON sheet {"texture": file, "frames": {name: {"rect", "rotated", "offset",
    // "sourceSize"}}}; the texture argument, when given, replaces the sheet's. A name keeps its first
    // frame, so a sheet file read before with the same bytes adds nothing and is not parsed again.
    // False (logged) for a missing or broken sheet.
    bool addSheet(const std::string& sheet, const std::string& texture = "");
    const SpriteFrame* find(const std::string& name) const;
    std::size_t count() const { return frames_.size(); }
    // The sheets read, each once, in the order first read.
    const std::vector<std::string>& sheets() const { return sheets_; }

    void clearAnimationCache() { ++animationCacheClears_; }
    int animationCacheClears() const { return animationCacheClears_; }

    void reset();

private:
    SpriteFrames();
    std::map<std::string, SpriteFrame> frames_;
    std::vector<std::string> sheets_;
    // The bytes' hash of each sheet file read, by its full path: every scene loads its sheets again.
    std::map<std::string, std::size_t> read_;
    int animationCacheClears_ = 0;
};

}  // namespace engine
