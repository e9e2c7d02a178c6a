/*
 * Holds the table from box type number to factory and show function, which the code opening a box
 * consults. The table is built on first use with two framework boxes in it, and add extends it
 * without replacing or erasing entries.
 */
#include "framework/BoxArgs.h"

#include "engine/Log.h"
#include "framework/ConfirmBoxView.h"
#include "framework/LoadingBox.h"

namespace {
// Accepts 1000 to 1041, 1050 and 1051; 1042, for example, is refused by add.
bool isBoxNumber(int type) { return (type >= 1000 && type <= 1041) || type == 1050 || type == 1051; }
}  // namespace

std::map<int, BoxRegistry::Entry>& BoxRegistry::entries() {
    // The framework's own boxes are there from the start; the other subsystems add theirs.
    static std::map<int, Entry> table = {
        {1000, Entry{[]() -> BoxViewBase* { return ConfirmBoxView::create(); }, nullptr}},
        {1027, Entry{[]() -> BoxViewBase* { return LoadingBox::create(); }, nullptr}},
    };
    return table;
}

bool BoxRegistry::add(int type, Factory create, Show show) {
    if (!create || !isBoxNumber(type)) {
        engine::logTag(engine::LogLevel::Warn, "box", "box type %d cannot be registered", type);
        return false;
    }
    // emplace leaves an existing entry alone, so a second registration returns false and changes
    // nothing. An empty show is accepted.
    auto [it, added] = entries().emplace(type, Entry{std::move(create), std::move(show)});
    if (!added) engine::logTag(engine::LogLevel::Warn, "box", "box type %d registered twice; first kept", type);
    return added;
}

// The pointer stays valid while other types are added, because map nodes do not move and no entry
// is erased.
const BoxRegistry::Entry* BoxRegistry::find(int type) {
    auto it = entries().find(type);
    return it == entries().end() ? nullptr : &it->second;
}

std::size_t BoxRegistry::size() { return entries().size(); }
