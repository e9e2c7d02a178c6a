#pragma once

// GCC 12 reports std::function members inside <regex> as maybe-uninitialized under sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>

#include "config/Configures.h"

// One printf conversion of a text: group 1 its length modifier, group 2 its kind ("%" for "%%").
inline const std::regex& printfConversion() {
    static const std::regex conversion(Configures::kPrintfConversion);
    return conversion;
}
