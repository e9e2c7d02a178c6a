// A sprite sheet as a downloaded update can replace it: it loads whole or not at all, every frame
// it names is found afterwards, and a sprite drawn from each frame dumps.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "engine/Dump.h"
#include "engine/JsonRead.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "fuzz/common/FuzzFiles.h"

namespace {

const char* const kSheet = "sheets/fuzz.plist";
constexpr int kSpritesPerCase = 8;

// The frame names a sheet that loads must hold: its "frames" members, or nothing when the text is
// no sheet.
std::set<std::string> framesOf(std::string_view text) {
    rapidjson::Document d;
    std::set<std::string> names;
    if (!engine::json::parse(d, text) || !d.IsObject()) return names;
    auto fr = d.FindMember("frames");
    if (fr == d.MemberEnd() || !fr->value.IsObject()) return names;
    for (auto& m : fr->value.GetObject()) names.insert(m.name.GetString());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::setUp();
    if (size < 1) return 0;
    // The first byte says whether the loader names the texture, as the tower's sheets do.
    const bool givenTexture = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzfiles::putResource(kSheet, text);
    fuzzfiles::putResource("sheets/beside.png", "");
    auto& frames = engine::SpriteFrames::instance();
    const bool loaded = frames.addSheet(kSheet, givenTexture ? "given.png" : "");
    if (!loaded) {
        if (frames.count() != 0 || !frames.sheets().empty()) std::abort();
    } else {
        const auto names = framesOf(text);
        if (frames.count() != names.size() || frames.sheets().size() != 1) std::abort();
        int drawn = 0;
        for (const auto& name : names) {
            const engine::SpriteFrame* f = frames.find(name);
            if (!f || f->name != name) std::abort();
            if (givenTexture && f->texture != "given.png") std::abort();
            if (drawn++ < kSpritesPerCase) {
                engine::Sprite* s = engine::Sprite::fromFrame(name);
                if (!s) std::abort();
                engine::test::dumpJson(s);
            }
        }
    }
    engine::AutoreleasePool::drain();
    engine::test::resetEngineKeepingSeams();
    fuzzfiles::clear();
    return 0;
}
