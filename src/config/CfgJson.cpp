#include "config/CfgJson.h"

#include <locale>
#include <sstream>

namespace cfgjson {

int key(const char* text) {
    if (!text) return 0;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int n = 0;
    in >> n;
    if (in.fail()) return 0;
    return n;
}

}  // namespace cfgjson
