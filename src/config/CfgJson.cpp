#include "config/CfgJson.h"

#include "kit/OutsideValue.h"

namespace cfgjson {

// The tables convert thousands of member names while loading: no stream is built for each.
int key(const char* text) { return text ? outside::fromText<int>(text) : 0; }

}  // namespace cfgjson
