// Arbitrary bytes as an enciphered file, and as the plain text inside one.
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view key = kit::fileKey();
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    JsonLoader::DocumentPtr doc;
    if (data[0] & 1) {
        doc = JsonLoader::parseBytes(bytes, key);
    } else {
        // The text as the writer would have stored it, so the parser itself gets the bytes.
        const std::string file = JsonLoader::encipher(bytes, key);
        if (file.empty() || file.size() % 16 != 0) std::abort();
        doc = JsonLoader::parseBytes(file, key);
        auto text = JsonLoader::decipher(file, key);
        if (!text || text->size() != bytes.size()) std::abort();
    }
    if (doc) {
        // What parses must write back as JSON that parses again (numbers may move by an ulp, as
        // the reader does not parse at full precision).
        const std::string compact = JsonLoader::jsonToStr(*doc);
        auto again = JsonLoader::stringToJson(compact);
        if (!again || again->GetType() != doc->GetType()) std::abort();
    }
    return 0;
}
