#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

#define WARELOFT_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

// Debug line under the tag "engine".
void log(const char* fmt, ...) WARELOFT_PRINTF(1, 2);
void logTag(LogLevel level, const char* tag, const char* fmt, ...) WARELOFT_PRINTF(3, 4);
// A misuse or failure inside the engine: logged at Error under "engine" and counted, so tests can
// require that none happened.
void engineError(const char* fmt, ...) WARELOFT_PRINTF(1, 2);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view tag, std::string_view text)>;
    // Replaces the sink (null restores the default "LEVEL tag: text" on stderr); returns the old one.
    static Sink setSink(Sink sink);
    static const char* levelName(LogLevel level);
    static std::uint64_t engineErrors();
    static void resetEngineErrors();
};

}  // namespace engine
