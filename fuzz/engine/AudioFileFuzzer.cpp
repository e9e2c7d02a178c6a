// A sound's description as a downloaded update can replace it ({"duration": seconds}): a play of
// it ends at that duration, or never when it has none, and reports its end once on a later frame.
#include <rapidjson/document.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Audio.h"
#include "engine/JsonRead.h"
#include "engine/TestHooks.h"
#include "fuzz/common/FuzzFiles.h"

namespace {

const char* const kSound = "sound/effect/fuzz.mp3";
constexpr int kFrames = 4;
constexpr float kDt = 0.25f;

std::optional<double> durationIn(std::string_view text) {
    if (text.empty() || text.size() > 65536) return std::nullopt;
    rapidjson::Document d;
    if (!engine::json::parse(d, text) || !d.IsObject()) return std::nullopt;
    auto it = d.FindMember("duration");
    if (it == d.MemberEnd() || !it->value.IsNumber()) return std::nullopt;
    const double v = it->value.GetDouble();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::setUp();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzfiles::putResource(kSound, text);
    const int id = engine::Audio::play(kSound);
    if (id < 0) std::abort();
    int finished = 0;
    engine::Audio::setFinishHandler(id, [&finished](int, const std::string&) { ++finished; });
    engine::test::runFrames(kFrames, kDt);
    const auto duration = durationIn(text);
    const bool ends = duration && *duration <= kFrames * kDt;
    if ((engine::Audio::state(id) == engine::Audio::State::Error) != ends) std::abort();
    // A play still going is stopped: it never reports.
    engine::Audio::stop(id);
    engine::test::runFrames(1, kDt);
    if (finished != (ends ? 1 : 0)) std::abort();
    engine::test::resetEngineKeepingSeams();
    fuzzfiles::clear();
    return 0;
}
