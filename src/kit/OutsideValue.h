#pragma once

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "engine/Log.h"

// Numbers from outside (a save, a friend's save, a server reply, a downloaded table) become
// integers only through these: a JSON number may hold any double or 64-bit value, and converting
// one that does not fit is undefined behaviour. Out of range is mended to the nearest sound value
// with one log line naming the member, so that one bad value never ends the game.
namespace outside {

// A saved value as it stood, for a log line: integers whole, other numbers to 17 digits.
struct AsSaved {
    char text[32];
    explicit AsSaved(const rapidjson::Value& v) {
        if (v.IsInt64()) std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.GetInt64()));
        else if (v.IsUint64()) std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v.GetUint64()));
        else if (v.IsNumber()) std::snprintf(text, sizeof text, "%.17g", v.GetDouble());
        else std::snprintf(text, sizeof text, "(not a number)");
    }
};

// A double as T: nullopt for NaN; a fraction is cut toward zero; beyond T's range (infinities too)
// it is T's nearest limit (reported through `clamped`). A cast would be undefined there.
template <class T>
std::optional<T> fromDouble(double d, bool* clamped = nullptr) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (clamped) *clamped = false;
    if (std::isnan(d)) return std::nullopt;
    // Both bounds are exact doubles: min is -2^k or 0, max + 1 is 2^k.
    const double lo = static_cast<double>(Limits::min());
    constexpr T half = Limits::max() / 2 + 1;
    const double hiExclusive = static_cast<double>(half) * 2.0;
    if (d < lo || d >= hiExclusive) {
        if (clamped) *clamped = true;
        return d < lo ? Limits::min() : Limits::max();
    }
    return static_cast<T>(d);
}

// The number as T: nullopt for a non-number; a fraction is cut toward zero; beyond T's range it is
// T's nearest limit (reported through `clamped`).
template <class T>
std::optional<T> toInteger(const rapidjson::Value& v, bool* clamped = nullptr) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (clamped) *clamped = false;
    auto limit = [clamped](bool high) {
        if (clamped) *clamped = true;
        return high ? Limits::max() : Limits::min();
    };
    if (v.IsInt64()) {
        const std::int64_t i = v.GetInt64();
        if constexpr (std::is_signed_v<T>) {
            if (i < static_cast<std::int64_t>(Limits::min())) return limit(false);
            if (i > static_cast<std::int64_t>(Limits::max())) return limit(true);
        } else {
            if (i < 0) return limit(false);
            if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Limits::max())) return limit(true);
        }
        return static_cast<T>(i);
    }
    if (v.IsUint64()) {
        const std::uint64_t u = v.GetUint64();
        if (u > static_cast<std::uint64_t>(Limits::max())) return limit(true);
        return static_cast<T>(u);
    }
    if (v.IsNumber()) return fromDouble<T>(v.GetDouble(), clamped);
    return std::nullopt;
}

// The number brought into [lo, hi]; a non-number gives nullopt. A value that had to be mended is
// logged under `tag` with the member's name and the value as it stood.
template <class T>
std::optional<T> inRange(const rapidjson::Value& v, T lo, T hi, const char* tag, const char* member) {
    bool clamped = false;
    std::optional<T> n = toInteger<T>(v, &clamped);
    if (!n) return std::nullopt;
    if (clamped || *n < lo || *n > hi) {
        const T mended = clamped ? (*n == std::numeric_limits<T>::max() ? hi : lo) : (*n < lo ? lo : hi);
        engine::logTag(engine::LogLevel::Warn, tag, "saved %s %s out of [%lld, %lld]; set to %lld", member,
                       AsSaved(v).text, static_cast<long long>(lo), static_cast<long long>(hi),
                       static_cast<long long>(mended));
        return mended;
    }
    return n;
}

// A plain value mended into [lo, hi], logged the same way; for members read before their range is
// known (a level checked once its table is found).
template <class T>
T clampLogged(T value, T lo, T hi, const char* tag, const char* member) {
    if (value >= lo && value <= hi) return value;
    const T mended = value < lo ? lo : hi;
    if constexpr (std::is_floating_point_v<T>)
        engine::logTag(engine::LogLevel::Warn, tag, "saved %s %.17g out of [%g, %g]; set to %g", member,
                       static_cast<double>(value), static_cast<double>(lo), static_cast<double>(hi),
                       static_cast<double>(mended));
    else
        engine::logTag(engine::LogLevel::Warn, tag, "saved %s %lld out of [%lld, %lld]; set to %lld", member,
                       static_cast<long long>(value), static_cast<long long>(lo), static_cast<long long>(hi),
                       static_cast<long long>(mended));
    return mended;
}

// The entry of a table keyed by level (or any integer) whose key is nearest the saved number: past
// the table's last key it is the last, below its first the first, between two keys the nearer
// (the lower on a tie); a missing or non-numeric value gives the first. Anything but a key the
// table holds is logged under `tag` with the member's name. Null only for a missing or empty table.
template <class Map>
const typename Map::value_type* nearestEntry(const Map* table, const rapidjson::Value* v, const char* tag,
                                             const char* member) {
    using Key = typename Map::key_type;
    static_assert(std::is_integral_v<Key>);
    if (!table || table->empty()) return nullptr;
    bool clamped = false;
    const std::optional<Key> key = v ? toInteger<Key>(*v, &clamped) : std::nullopt;
    auto chosen = table->begin();
    if (key) {
        chosen = table->lower_bound(*key);
        if (chosen == table->end()) {
            chosen = std::prev(chosen);
        } else if (chosen != table->begin() && chosen->first != *key) {
            const auto below = std::prev(chosen);
            // Differences as doubles: keys at the type's two ends must not overflow.
            if (static_cast<double>(*key) - static_cast<double>(below->first) <=
                static_cast<double>(chosen->first) - static_cast<double>(*key))
                chosen = below;
        }
        if (!clamped && chosen->first == *key) return &*chosen;
        engine::logTag(engine::LogLevel::Warn, tag, "saved %s %s not in its table; set to %lld", member,
                       AsSaved(*v).text, static_cast<long long>(chosen->first));
    } else {
        engine::logTag(engine::LogLevel::Warn, tag, "saved %s missing or not a number; set to %lld", member,
                       static_cast<long long>(chosen->first));
    }
    return &*chosen;
}

// nearestEntry's record; null only for a missing or empty table.
template <class Map>
typename Map::mapped_type nearestRecord(const Map* table, const rapidjson::Value* v, const char* tag,
                                        const char* member) {
    const typename Map::value_type* entry = nearestEntry(table, v, tag, member);
    return entry ? entry->second : typename Map::mapped_type{};
}

// A finite double, or nullopt (non-number, or a value that would poison every sum it enters).
inline std::optional<double> finite(const rapidjson::Value& v) {
    if (!v.IsNumber()) return std::nullopt;
    const double d = v.GetDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// a + b for the player's counts, held at the type's limits instead of wrapping.
template <class T>
T addSaturated(T a, T b) {
    static_assert(std::is_integral_v<T>);
    T out;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// An integer read from text the way a C-locale text stream reads one (`in >> n`): leading white
// space skipped, an optional sign, the decimal digits up to the first other character (a NUL
// too); no digit gives 0, beyond T's range T's nearest limit. No stream is built for it.
template <class T>
T fromText(std::string_view text) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    using U = unsigned long long;
    const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    U n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const U digit = static_cast<U>(text[i] - '0');
        if (n > (limit - digit) / 10) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        n = n * 10 + digit;
    }
    if (!negative) return static_cast<T>(n);
    return n == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(n));
}

// The record a saved id names in its table, or null when the table lacks it, logged under `tag`
// with the member: the loader skips the entry, as it does any unknown entry.
template <class Map, class Key>
auto knownRecord(const Map* table, const Key& id, const char* tag, const char* member) -> typename Map::mapped_type {
    if (table) {
        auto it = table->find(id);
        if (it != table->end()) return it->second;
    }
    engine::logTag(engine::LogLevel::Warn, tag, "saved %s %lld is not in the tables; skipped", member,
                   static_cast<long long>(id));
    return nullptr;
}

}  // namespace outside
