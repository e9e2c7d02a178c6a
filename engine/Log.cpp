/*
 * Formats printf-style messages and hands each to one process-wide sink, or to stderr when none is
 * set. The logging functions differ only in level, tag and whether they count an error; all of
 * them end in emit, which formats first and then takes the sink's mutex.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

std::atomic<std::uint64_t> errors{0};

void emit(LogLevel level, const char* tag, const char* fmt, va_list args) {
    // A line that fits is handed on from the stack: most do, and a game logs on every load.
    char stackBuf[512];
    // Formatting uses up a va_list, so the first try works on a copy and args stays fresh for a
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    std::string longer;
    std::string_view text;
    if (n < 0) {
        // Formatting failed, so the bare format string is logged instead of nothing.
        text = fmt;
    } else if (static_cast<std::size_t>(n) < sizeof stackBuf) {
        text = std::string_view(stackBuf, static_cast<std::size_t>(n));
    } else {
        // One more for the NUL that vsnprintf writes, cut off again below. 511 characters still
        // fit the stack buffer; 512 come here.
        longer.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(longer.data(), longer.size(), fmt, args);
        longer.resize(static_cast<std::size_t>(n));
        text = longer;
    }
    // Held while the sink runs, so lines come out one at a time; a sink must not log or call
    // setSink itself, as that would lock this mutex again.
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(level, tag, text);
    } else {
        std::fprintf(stderr, "%s %s: %.*s\n", Log::levelName(level), tag, static_cast<int>(text.size()), text.data());
    }
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Debug, "engine", fmt, args);
    va_end(args);
}

void logTag(LogLevel level, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(level, tag, fmt, args);
    va_end(args);
}

void engineError(const char* fmt, ...) {
    errors.fetch_add(1, std::memory_order_relaxed);
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Error, "engine", fmt, args);
    va_end(args);
}

Log::Sink Log::setSink(Sink s) {
    std::lock_guard lock(sinkMutex());
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
    }
    return "?";
}

std::uint64_t Log::engineErrors() { return errors.load(std::memory_order_relaxed); }

void Log::resetEngineErrors() { errors.store(0, std::memory_order_relaxed); }

}  // namespace engine
