/*
 * Gives the same bytes to each parser in turn, with no byte to select one, so an input is tried as
 * every format. The armature and font parsers must give a reason when they yield nothing; the size
 * readers only have to return.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Armature.h"
#include "engine/Label.h"
#include "engine/Textures.h"

// Animation descriptions, bitmap fonts and picture headers from outside: parsed or refused with a
// reason, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto list = engine::Armatures::parse(text, &error);
    if (list.empty() && error.empty()) __builtin_trap();
    for (auto& a : list)
        for (auto& m : a.movements)
            if (m.frames < 1 || m.name.empty()) __builtin_trap();
    // A reason left by the armature parse would hide a font refused without one.
    error.clear();
    auto font = engine::text::parseBitmapFont(text, &error);
    if (font) engine::text::bitmapSize(text, *font);
    else if (error.empty()) __builtin_trap();
    engine::Textures::sizeOf(std::vector<std::uint8_t>(data, data + size));
    engine::text::ttfSize(text, 20);
    return 0;
}
