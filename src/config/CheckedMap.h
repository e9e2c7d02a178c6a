#pragma once

#include <cmath>
#include <stdexcept>

// The game treats a missing configuration key or text id as a data error. The
// standard library's own map::at text differs between implementations, and
// readers, logs and tests rely on this one, so every checked lookup goes here.
inline constexpr const char* kCfgKeyNotFound = "map::at:  key not found";

template <class Map, class Key>
auto& cfgAt(Map& map, const Key& key) {
    auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range(kCfgKeyNotFound);
    return it->second;
}

// Table pointers of Configures may still be empty before loading; that too is
// a missing key rather than a null dereference.
template <class Map, class Key>
auto& cfgAt(Map* map, const Key& key) {
    if (!map) throw std::out_of_range(kCfgKeyNotFound);
    return cfgAt(*map, key);
}

// A rate read as "1 / 0" is infinite, and a zero rate would give everything away:
// both are data errors, and any price built from them must be refused.
inline bool cfgRateUsable(float rate) { return std::isfinite(rate) && rate > 0; }

// Diamonds for an amount priced at a rate, rounded up, in single precision as the
// game has always priced; -1 when the rate (or the product) cannot give a price.
inline long long cfgPriceFromRate(float rate, long long amount) {
    if (!cfgRateUsable(rate) || amount < 0) return -1;
    const float price = std::ceil(rate * static_cast<float>(amount));
    if (!std::isfinite(price) || price > 9.0e18F) return -1;
    return static_cast<long long>(price);
}
