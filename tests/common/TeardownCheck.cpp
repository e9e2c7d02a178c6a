// Linked into every test program over the framework: a test that leaves controllers, models,
// timers, scheduled call-backs or open boxes behind fails, so what it leaked cannot pass for the
// next test's own state.
#include "tests/common/TeardownCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Scheduler.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "player/Models.h"

namespace teardown {

// Gathers one text for each kind of leftover and changes nothing; an empty result means that the
// test cleaned up. Singletons may stay alive between tests, so their contents are counted and not
// their existence.
std::vector<std::string> leftBehind() {
    std::vector<std::string> left;
    // Entry i is reported under the name of slot i, so the order here has to follow
    // Controllers::Slot. An entry missing at the end would be null and pass unnoticed, while one
    // too many does not compile.
    const void* typed[Controllers::COUNT] = {Controllers::ads,        Controllers::scene,       Controllers::building,
                                             Controllers::save,       Controllers::shop,        Controllers::house,
                                             Controllers::elevator,   Controllers::warehouse,   Controllers::vipRoom,
                                             Controllers::decorating, Controllers::achievement, Controllers::user,
                                             Controllers::resident,   Controllers::ui,          Controllers::mall,
                                             Controllers::social,     Controllers::guide,       Controllers::mining,
                                             Controllers::slots,      Controllers::box,         Controllers::stats};
    for (int i = 0; i < Controllers::COUNT; ++i) {
        const auto slot = static_cast<Controllers::Slot>(i);
        // A controller can be held by its typed member or by its slot; either one is enough, and
        // both together still give a single line.
        if (typed[i] || Controllers::get(slot))
            left.push_back(std::string("controller ") + Controllers::slotName(slot));
    }
    // Unlike the controllers, the models have no count to check against, so a new model is watched
    // only once it is added here.
    const std::pair<const char*, const void*> models[] = {{"building", Models::building},
                                                          {"user", Models::user},
                                                          {"bag", Models::bag},
                                                          {"hr", Models::hr},
                                                          {"items", Models::items},
                                                          {"mall", Models::mall},
                                                          {"social", Models::social},
                                                          {"guide", Models::guide},
                                                          {"achievements", Models::achievements},
                                                          {"mining", Models::mining},
                                                          {"miningToolkit", Models::miningToolkit},
                                                          {"ads", Models::ads},
                                                          {"stats", Models::stats}};
    for (const auto& [name, model] : models) {
        if (model) left.push_back(std::string("model ") + name);
    }
    if (const std::size_t n = TimerManager::getInstance()->getTimerCount()) {
        left.push_back(std::to_string(n) + " timers");
    }
    if (const std::size_t n = engine::Scheduler::instance().entryCount()) {
        left.push_back(std::to_string(n) + " scheduled call-backs");
    }
    // The instance pointer is read directly, and a null one simply means that there are no open
    // boxes.
    if (GameView::m_sInstance && !GameView::m_sInstance->getBoxList().empty()) {
        left.push_back(std::to_string(GameView::m_sInstance->getBoxList().size()) + " open boxes");
    }
    return left;
}

namespace {

// OnTestEnd runs after the fixture is destroyed and while the test's result is still open, and
// before the printer's (listeners end in reverse order), so the test is reported failed.
class Check final : public ::testing::EmptyTestEventListener {
    // Turns the leftovers into one failure, such as "the test left behind: model user; 2 timers;".
    // It only reports: what was left stays in place, so the following tests may fail for the same
    // leak.
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::vector<std::string> left = leftBehind();
        if (left.empty()) return;
        std::string text = "the test left behind:";
        for (const std::string& item : left) text += " " + item + ";";
        ADD_FAILURE() << text;
    }
};

// Initialising this constant registers the listener before main runs, so a test program needs no
// call of its own. GoogleTest takes ownership of the appended listener and deletes it.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Check());
    return true;
}();

}  // namespace
}  // namespace teardown
