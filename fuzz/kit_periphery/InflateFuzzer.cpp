// Inflating outside data: any input gives a clean yes or no; a yes survives a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/periphery/ZipFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string out;
    if (!ZipFileUtils::inflateData(data, static_cast<int>(size), out)) {
        if (!out.empty()) std::abort();
        return 0;
    }
    std::string packed;
    if (!ZipFileUtils::deflateData(6, reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(out.size()),
                                   packed))
        std::abort();
    std::string again;
    if (!ZipFileUtils::inflateData(reinterpret_cast<const unsigned char*>(packed.data()),
                                   static_cast<int>(packed.size()), again) ||
        again != out)
        std::abort();
    return 0;
}
