// One file of the table set replaced by the input (its first byte picks which), read over the
// project's own tables, loaded once, and checked with them: a downloaded update can replace any
// of them. Data errors must come out as the two exceptions the loader documents, or as problems
// the checks name, never as a crash or an overrun; afterwards the packaged tables are in use again
// and nothing the input made is left. Files are parsed as the game parses them, so deep nesting
// and out-of-range numbers reach the same limits.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Log.h"
#include "kit/JsonLoader.h"

namespace {

Configures::DocumentPtr parse(const std::string& text) {
    auto doc = std::make_unique<rapidjson::Document>();
    if (!JsonLoader::parseText(*doc, text)) return nullptr;
    return doc;
}

// The packaged files, parsed once: the files read along with the replaced one and the new-game
// saves the checks read are copies of these.
const std::map<std::string, Configures::DocumentPtr>& packaged() {
    static const std::map<std::string, Configures::DocumentPtr> files = [] {
        std::map<std::string, Configures::DocumentPtr> out;
        for (const std::string& name : Configures::setFiles()) {
            std::ifstream in(WARELOFT_DATA_DIR "/" + name, std::ios::binary);
            auto doc = parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            if (!doc) std::abort();
            out[name] = std::move(doc);
        }
        return out;
    }();
    return files;
}

std::string replaced;
std::string input;

void setUp() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    Configures::setDocumentSource([](const std::string& name) -> Configures::DocumentPtr {
        if (name == replaced) return parse(input);
        auto it = packaged().find(name);
        if (it == packaged().end()) return nullptr;
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*it->second, doc->GetAllocator());
        return doc;
    });
    Configures::initInfos();
    Configures::init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size < 1) return 0;
    const auto& files = Configures::setFiles();
    replaced = files[data[0] % files.size()];
    input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        Configures::checkWithFile(replaced);
    } catch (const std::out_of_range&) {
    } catch (const ConfigFileError&) {}
    // The packaged words are the ones matched again.
    if (!Configures::matchesSensitiveWords("admin")) std::abort();
    replaced.clear();
    input.clear();
    input.shrink_to_fit();
    return 0;
}
