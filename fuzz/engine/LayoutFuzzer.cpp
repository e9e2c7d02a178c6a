#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Dump.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TestHooks.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"

// A layout file from outside: it must load or be refused, never crash; what loads must dump and
// clone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
        engine::test::resetEngine();
        return true;
    }();
    (void)ready;
    std::string error;
    engine::Node* root =
        engine::ui::LayoutLoader::parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (root) {
        engine::test::dumpJson(root);
        if (auto* w = dynamic_cast<engine::ui::Widget*>(root)) w->clone();
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    engine::AutoreleasePool::drain();
    return 0;
}
