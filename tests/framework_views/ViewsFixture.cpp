/*
 * Brings the engine and the framework's singletons to a known state around a test and writes the
 * files a test needs into a temporary folder. SetUp and TearDown both let go of the singletons
 * before the final engine reset.
 */
#include "ViewsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "framework/WaitingBox.h"
#include "tests/common/TestFolders.h"

namespace {
// The timer service is emptied and ticked once with no time passed, not destroyed like the others.
void letGoOfSingletons() {
    GameView::destroyInstance();
    ViewResourceManage::destroyInstance();
    WaitingBox::destroyInstance();
    GameMusic::destroyInstance();
    TimerManager::getInstance()->stopAll();
    TimerManager::getInstance()->onTimer(0);
}
}  // namespace

std::string dataDir() {
    return std::filesystem::weakly_canonical(std::filesystem::path(WARELOFT_FIXTURES) / "../../../data/res/img_en")
               .string() +
           "/";
}

void ViewsTest::SetUp() {
    engine::test::resetEngine();
    letGoOfSingletons();
    engine::test::resetEngine();
    const auto made = testfolders::make("wareloft-views");
    ASSERT_FALSE(made.empty());
    root = made.string() + "/";
    auto& files = engine::Files::instance();
    files.setResourceRoot(root);
    files.setWritablePath(root);
    // Order matters: a file put into the private folder hides the project's file of the same name.
    files.setSearchPaths({"", dataDir(), dataDir() + "ui/"});
    engine::test::restartSettings();
    auto* view = engine::View::create("views");
    view->setDesignSize(1080, 1920);
    engine::Director::instance().setView(view);
    java = std::make_shared<engine::InProcessJavaPeer>();
    engine::JavaPeer::install(java);
    TimerManager::getInstance()->init();
}

void ViewsTest::TearDown() {
    letGoOfSingletons();
    engine::JavaPeer::install(nullptr);
    // Read after the singletons are gone, so errors raised while they are destroyed count too, and
    // before the reset.
    EXPECT_EQ(engine::test::engineErrors(), expectedErrors) << "unexpected engine errors";
    engine::test::resetEngine();
    testfolders::remove(root);
}

void ViewsTest::put(const std::string& name, const std::string& content) const {
    std::filesystem::path p = root + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Writes just the start of a PNG, enough to state its size but with no pixel data. Lengths are
// passed explicitly because the literals hold zero bytes, where a plain string would end.
void ViewsTest::putPng(const std::string& name, unsigned w, unsigned h) const {
    std::string b = "\x89PNG\r\n\x1a\n";
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (unsigned v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xff));
    b += std::string("\x08\x06\0\0\0", 5);
    put(name, b);
}

void ViewsTest::privateOnly() const { engine::Files::instance().setSearchPaths({""}); }
