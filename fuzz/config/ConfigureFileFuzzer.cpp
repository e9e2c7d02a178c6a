// A downloaded table as the game reads it from its file: deciphered, its padding checked, then
// parsed. The first byte picks what the rest is:
//   0  the file's bytes as they stand;
//   1  the deciphered bytes, padding included (the file is their ciphertext, so every padding
//      byte and length reaches the check as chosen);
//   2  the table's text, enciphered as the packaging tool does.
// Whatever the file, the table read is exactly the text the padding leaves, parsed as every other
// JSON text is, or nothing.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/common/FuzzFiles.h"
#include "config/Configures.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

namespace {

const std::string_view kKey = kit::fileKey();
const char* const kName = "configures/config_fuzz.json";

// The document the game must read from a file whose deciphered text is `text`.
std::string expected(std::string_view text) {
    rapidjson::Document doc;
    if (!JsonLoader::parseText(doc, text)) return "none";
    return JsonLoader::jsonToStr(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::setUp();
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file;
    std::string want;  // empty: not known here
    if (mode == 0) {
        file = body;
    } else if (mode == 1) {
        body.resize((body.size() / 16 + 1) * 16, '\0');
        // CBC runs block by block: the padded text's ciphertext begins with these bytes' own.
        file = JsonLoader::encipher(body, kKey).substr(0, body.size());
        const unsigned pad = static_cast<unsigned char>(body.back());
        want = pad >= 1 && pad <= 16 ? expected(std::string_view(body).substr(0, body.size() - pad)) : "none";
    } else {
        file = JsonLoader::encipher(body, kKey);
        want = expected(body);
    }
    fuzzfiles::putResource(kName, file);
    const auto doc = Configures::parseConfigure(kName);
    const std::string got = doc ? JsonLoader::jsonToStr(*doc) : "none";
    if (!want.empty() && got != want) std::abort();
    fuzzfiles::clear();
    return 0;
}
