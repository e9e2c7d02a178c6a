#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "config/CheckedMap.h"

// An entry of a configured list; an index past either end is a data error like a missing key.
template <class T>
const T& listAt(const std::vector<T>& list, long index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) throw std::out_of_range(kCfgKeyNotFound);
    return list[static_cast<std::size_t>(index)];
}
