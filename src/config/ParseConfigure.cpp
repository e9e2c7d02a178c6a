#include <vector>

#include "config/ConfigLog.h"
#include "config/Configures.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "kit/AESCrypto.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"

void configLogDataError(const char* file, const char* key, const char* what) {
    engine::logTag(engine::LogLevel::Error, "config", "data error in %s at %s: %s", file, key, what);
}

namespace Configures {

DocumentPtr parseConfigure(const std::string& name) {
    const std::vector<std::uint8_t> bytes = engine::Files::instance().readBytes(name);
    if (bytes.empty() || bytes.size() % 16 != 0 || bytes.size() > 0x7fffffffU - 16) return nullptr;
    // One byte more than the ciphertext, zeroed, so the text always ends in NUL.
    std::vector<unsigned char> plain(bytes.size() + 1, 0);
    int length = 0;
    if (!AESCrypto::decode(reinterpret_cast<const unsigned char*>(kit::kFileKey), 128, bytes.data(),
                           static_cast<int>(bytes.size()), plain.data(), &length))
        return nullptr;
    const int pad = plain[bytes.size() - 1];
    if (pad < 1 || pad > 16 || length < 0 || static_cast<std::size_t>(length) > bytes.size()) return nullptr;
    plain[static_cast<std::size_t>(length)] = 0;

    // A downloaded table is outside input: parsed as every other file is, iteratively and with the
    // nesting and number limits, so that a hostile file cannot exhaust the stack.
    auto doc = std::make_unique<rapidjson::Document>();
    if (!JsonLoader::parseText(*doc, {reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length)}))
        return nullptr;
    return doc;
}

}  // namespace Configures
