#include "GameFixture.h"

#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/TestHooks.h"
#include "framework/WaitingBox.h"
#include "kit/MobileQQCenter.h"
#include "player/Models.h"
#include "social/SocialController.h"
#include "tests/tower/GameData.h"
#include "tests/common/OfferedQQCenter.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// The real social controller among recording ones, on the project's data set.
class AccountTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        fillRecording({Controllers::SOCIAL});
        // The factory hands over ownership, so it also stores the raw pointer in
        // Controllers::social, through which the tests reach the controller.
        Controllers::factories()[Controllers::SOCIAL] = []() -> std::unique_ptr<ControllerBase> {
            auto made = std::make_unique<SocialController>();
            Controllers::social = made.get();
            return made;
        };
        Configures::setDocumentSource(gamedata::dataSetSource());
        TimerManager::getInstance()->init();
    }
    void TearDown() override {
        // qq is a member of this fixture and not a heap object, so the singleton must let go of it
        // before the fixture is destroyed.
        if (MobileQQCenter::m_sInstance == &qq) MobileQQCenter::m_sInstance = nullptr;
        Models::clear();
        Configures::clear();
        Configures::setDocumentSource({});
        GameFixture::TearDown();
    }
    static void loadSave() {
        auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(save && Models::init(*save));
    }
    // Matches whole log lines: inits("save") counts the entries that read exactly "init save".
    static int inits(const std::string& name) {
        return static_cast<int>(
            std::count(RecordingController::log.begin(), RecordingController::log.end(), "init " + name));
    }
    // The full logout has deleted every controller and model; 0.3 s later one new chain begins.
    static void expectFullLogoutAndRestart() {
        for (int i = 0; i < Controllers::COUNT; ++i)
            EXPECT_EQ(Controllers::get(static_cast<Controllers::Slot>(i)), nullptr);
        EXPECT_EQ(Models::user, nullptr);
        // Emptied so that the counts below belong to the new chain alone. The steps of 0.25 and
        // 0.1 reach 0.25 and 0.35 s, one on each side of the delay; another 0.5 s would show a
        // second restart.
        RecordingController::log.clear();
        engine::test::runFor(0.25);
        EXPECT_EQ(inits("resident"), 0) << "not before the delay";
        engine::test::runFor(0.1);
        EXPECT_NE(Controllers::social, nullptr);
        EXPECT_EQ(inits("resident"), 1);
        engine::test::runFor(0.5);
        EXPECT_EQ(inits("resident"), 1) << "the restart runs once";
    }

    OfferedQQCenter qq;
};

TEST_F(AccountTest, TheStartButtonAfterTheChannelsLogoutLogsOutFullyAndStartsAgain) {
    Controllers::init();
    ASSERT_TRUE(Controllers::isReady());
    loadSave();
    // This call alone leaves controllers and models in place. It takes the start button afterwards
    // to bring about the full logout.
    Controllers::social->onLogout();
    EXPECT_NE(Controllers::social, nullptr) << "the channel's logout alone keeps the running game";
    EXPECT_NE(Models::user, nullptr);

    Controllers::social->clickStartGame();
    expectFullLogoutAndRestart();
    EXPECT_TRUE(Controllers::isReady());
}

TEST_F(AccountTest, ASuccessfulQQAutoLoginStartsTheGameAndTheQQLogoutStartsItAgain) {
    // The existing instance is deleted before the pointer is overwritten, since nothing else would
    // refer to it.
    delete MobileQQCenter::m_sInstance;
    MobileQQCenter::m_sInstance = &qq;
    Controllers::init();
    EXPECT_FALSE(Controllers::isReady()) << "the chain waits for the QQ login";
    // The save controller comes after the QQ login in the chain, so its count tells whether the
    // chain has passed that point.
    EXPECT_EQ(inits("save"), 0);
    EXPECT_THAT(qq.calls, ElementsAre("autoAuth"));
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 1);

    Controllers::social->onQQAutoAuth(true, "qq-id");
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    EXPECT_TRUE(Controllers::isReady());
    EXPECT_EQ(inits("save"), 1);

    // A later automatic report does not start the game a second time.
    loadSave();
    Controllers::social->onQQAutoAuth(true, "qq-id");
    EXPECT_EQ(inits("save"), 1);

    Controllers::social->onQQLogout();
    expectFullLogoutAndRestart();
    EXPECT_FALSE(Controllers::isReady()) << "the new chain waits for the QQ login again";
    // The list of calls is not cleared in between: the first entry is from the first start and the
    // second from the restart.
    EXPECT_THAT(qq.calls, ElementsAre("autoAuth", "autoAuth"));
}

}  // namespace
