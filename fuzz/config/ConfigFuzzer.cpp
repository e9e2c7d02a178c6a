// Loads the configuration tables from the project's own data set with one file replaced by the
// input: a downloaded update can replace any of them. Data errors must come out as the two
// exceptions the loader documents, never as a crash or an overrun. Files are parsed as the game parses
// them, so deep nesting and out-of-range numbers reach the same limits.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "kit/JsonLoader.h"

namespace {

std::map<std::string, std::string>& dataSet() {
    static std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> out;
        for (auto& entry : std::filesystem::directory_iterator(WARELOFT_DATA_DIR "/configures")) {
            std::ifstream in(entry.path(), std::ios::binary);
            out["configures/" + entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return files;
}

Configures::DocumentPtr parse(const std::string& text) {
    auto doc = std::make_unique<rapidjson::Document>();
    if (!JsonLoader::parseText(*doc, text)) return nullptr;
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto& files = dataSet();
    auto target = files.begin();
    std::advance(target, data[0] % files.size());
    const std::string replaced = target->first;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    Configures::setDocumentSource([&](const std::string& name) -> Configures::DocumentPtr {
        if (name == replaced) return parse(input);
        auto it = files.find(name);
        return it == files.end() ? nullptr : parse(it->second);
    });
    try {
        Configures::initInfos();
        Configures::init();
        Configures::updateCacheData();
        Configures::matchesSensitiveWords("fuzz");
    } catch (const std::out_of_range&) {
    } catch (const ConfigFileError&) {
    }
    Configures::clear();
    Configures::resetSensitiveWords();
    Configures::setDocumentSource({});
    return 0;
}
