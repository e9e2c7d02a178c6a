// Options that make a run repeat itself exactly: the same script on the same save then prints the
// same output on every machine and day, which a whole-output comparison needs.
#include <charconv>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "engine/Clock.h"
#include "engine/Random.h"
#include "host/Commands.h"

namespace {

bool parseInteger(const std::string& value, std::int64_t& out) {
    const char* end = value.data() + value.size();
    auto [at, ec] = std::from_chars(value.data(), end, out);
    return ec == std::errc() && at == end && !value.empty();
}

const host::OptionRegistrar seedOption("--seed", true, "--seed N", [](const std::string& value, std::ostream& err) {
    std::int64_t seed = 0;
    if (!parseInteger(value, seed) || seed < 0) {
        err << "wareloft: --seed wants a whole number of 0 or more, not \"" << value << "\"\n";
        return false;
    }
    engine::Random::install(std::make_shared<engine::SeededRandom>(static_cast<std::uint64_t>(seed)));
    return true;
});

// The clock stands at the given instant and moves only with the game's frames, in UTC: a wait of
// five seconds is five seconds of the day however fast the machine runs it.
const host::OptionRegistrar clockOption("--clock", true, "--clock MILLIS",
                                        [](const std::string& value, std::ostream& err) {
    std::int64_t millis = 0;
    if (!parseInteger(value, millis) || millis < 0) {
        err << "wareloft: --clock wants milliseconds since 1970 (UTC), not \"" << value << "\"\n";
        return false;
    }
    auto clock = std::make_shared<engine::ManualClock>(millis);
    clock->followFrames(true);
    engine::Clock::install(clock);
    return true;
});

}  // namespace
