#pragma once

#include <filesystem>
#include <optional>

#include "PlayerFixture.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "framework/BoxArgs.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/AdsService.h"
#include "player/PlayerCommerce.h"
#include "player/PlayerProgress.h"
#include "player/UserController.h"
#include "tower/BuildingController.h"
#include "tower/TowerSession.h"
#include "tests/common/TestFolders.h"

// Stands in for the boxes of later subsystems (missing materials, daily reward, avatar): records
// what it was shown with.
class StandInBox : public BoxViewBase {
public:
    static StandInBox* create() { return engine::create<StandInBox>(); }
    bool init() override {
        if (!BoxViewBase::init()) return false;
        _showStyle = 1;
        return true;
    }
    // Empty until the box is shown through the registry, so a test can tell a shown box from one
    // merely created.
    std::optional<BoxArgs> typed;
};

// The engine with the project's packaged layouts, the game view with real confirm and notice
// boxes, the box, user and building controllers, and the new-game save.
class ControllerFixture : public PlayerFixture {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        // The initializer of a local static runs once per process, so the six types are registered
        // by the first test and not added again by later ones.
        static const bool registered = [] {
            for (int type : {1001, 1002, 1015, 1017, 1041, 1051}) {
                BoxRegistry::add(
                    type, [] { return StandInBox::create(); },
                    [](BoxViewBase* box, const BoxArgs& args) {
                    box->BoxViewBase::showBox();
                    static_cast<StandInBox*>(box)->typed = args;
                    });
            }
            return true;
        }();
        (void)registered;
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        const auto made = testfolders::make("wareloft-h11");
        ASSERT_FALSE(made.empty());
        root = made.string() + "/";
        files.setResourceRoot(root);
        // Searched in this order: the plain name first, then the packaged images, then their ui
        // folder.
        files.setSearchPaths({"", res, res + "ui/"});
        auto* view = engine::View::create("controllers");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);
        PlayerFixture::SetUp();
        // Set again after the base fixture's SetUp, so that this test's folder is in force
        // whatever happened there.
        engine::Files::instance().setResourceRoot(root);
        TimerManager::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::user);
        controllers.make(Controllers::building);
        commerce.emplace(std::make_unique<RecordedCommerce>(recharges));
        noAds.emplace(std::make_unique<NullAdsService>());
        progress.emplace(std::make_unique<CountedProgress>(decorationsObtained));
        session.emplace(std::make_unique<CountedSession>(uploads));
    }
    void TearDown() override {
        controllers.clear();
        session.reset();
        progress.reset();
        noAds.reset();
        commerce.reset();
        GameView::destroyInstance();
        PlayerFixture::TearDown();
        engine::JavaPeer::install(nullptr);
        engine::test::resetEngine();
        testfolders::remove(root);
    }

    // Looks at the top box only. The result is null when no box is open or when the top one is of
    // another class, so it also tells whether a question is being asked.
    ConfirmBoxView* confirm() const { return dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox()); }
    StandInBox* standIn(int type) const {
        return dynamic_cast<StandInBox*>(
            GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    std::size_t openBoxes() const { return GameView::getInstance()->getBoxList().size(); }
    static std::string infoText(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }
    // The update takes a change and not a total: with 50 held, asking for 7 passes -43.
    void setResource(int id, long count) { user().updateResourceCount({{id, count - user().getResourceCount(id)}}); }
    // Adds rough floors in the model without price or confirm box. A tower that already has that
    // many floors is left as it is, never shortened.
    void growTo(int floors) {
        while (Models::building->getFloorCount() < floors) Models::building->createRough();
    }

    std::string root;
    std::shared_ptr<engine::InProcessJavaPeer> java;
    // The recharge offers asked of the mall; a reward animation ends at once.
    struct RecordedCommerce final : PlayerCommerce {
        explicit RecordedCommerce(std::vector<long>& asked) : asked(asked) {}
        void showRecharge(long missing) override { asked.push_back(missing); }
        void showDailyRewardAnimation(int, const std::function<void()>& done) override {
            // An empty std::function would throw when called, hence the test.
            if (done) done();
        }
        std::vector<long>& asked;
    };
    struct CountedProgress final : PlayerProgress {
        explicit CountedProgress(int& told) : told(told) {}
        void decorationsObtained() override { ++told; }
        std::optional<rapidjson::Value> finishedTutorial(rapidjson::MemoryPoolAllocator<>&) override {
            return std::nullopt;
        }
        void startRandomTasks() override {}
        int& told;
    };
    // The own save's uploads.
    struct CountedSession final : TowerSession {
        explicit CountedSession(int& sent) : sent(sent) {}
        // Counts the request in place of sending a save.
        void uploadSave() override { ++sent; }
        int& sent;
    };
    std::optional<PlayerCommercePort::Scoped> commerce;
    std::optional<AdsServicePort::Scoped> noAds;
    std::optional<PlayerProgressPort::Scoped> progress;
    std::optional<TowerSessionPort::Scoped> session;
    std::vector<long> recharges;
    int decorationsObtained = 0;
    int uploads = 0;
};
