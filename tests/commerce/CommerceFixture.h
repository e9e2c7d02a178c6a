/*
 * Builds the commerce subsystem for tests on top of the player's controllers, with a store and an
 * ad service that only record what they are asked. The answers come from the test, through the
 * callbacks the fakes have kept. The fixture installs both fakes as the global instances before it
 * creates the controllers that call them, and teardown undoes this in reverse. Its helpers set the
 * time and the random draws, and read back the waiting box, the statistics events and the confirm
 * box's text.
 */
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "commerce/AdsController.h"
#include "commerce/AdsInfo.h"
#include "commerce/CommerceRegistry.h"
#include "commerce/MallController.h"
#include "commerce/MallInfo.h"
#include "commerce/SlotsController.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "framework/WaitingBox.h"
#include "kit/AdsHelper.h"
#include "kit/JsonLoader.h"
#include "kit/Pay.h"
#include "tests/player/ControllerFixture.h"

// The pay component as a store would answer: it records what the game asks, and the test answers
// for the store.
class FakePay : public Pay {
public:
    FakePay() = default;
    bool isNeedRequestDetails() override { return needDetails; }
    void queryProductDetails(std::vector<std::string>& ids, const DetailsCallback& callback) override {
        // The ids are copied and the callback kept, so a test can answer whenever it wants. A
        // further query replaces the callback.
        queried.push_back(ids);
        detailsCallback = callback;
    }
    void queryUnfinished() override { ++unfinishedQueries; }
    // Stored by value, so the order can be checked whatever the caller does with its own object.
    void pay(PayInfo* order) override { orders.push_back(*order); }
    // Java's first readiness report, delivered as the component does.
    void becomeReady() {
        // Set before the callback runs, so that code called from it already finds the store ready.
        _ready = true;
        if (_initCallback) _initCallback();
    }
    void finish(bool success, const std::string& tradeId, const std::string& productId) {
        if (_payCallback) _payCallback(success, false, tradeId, productId, "");
    }

    bool needDetails = false;
    std::vector<std::vector<std::string>> queried;
    DetailsCallback detailsCallback;
    int unfinishedQueries = 0;
    std::vector<PayInfo> orders;
};

// The ad service: availability per show type, and every show asked for, answered by the test.
class FakeAds final : public QD::AdsHelper {
public:
    FakeAds() = default;
    ~FakeAds() = default;
    // A type missing from the map counts as available, so tests only list what they want to switch
    // off.
    bool checkEnable(QD::AdsShowType type) override { return available.count(type) ? available[type] : true; }
    void showAds(QD::AdsShowType type, ShowCallback callback, int tag) override {
        shows.push_back({type, callback, tag});
    }
    struct Show {
        int type;
        ShowCallback callback;
        int tag;
    };
    // The service's report for the latest show.
    void report(int action) {
        // Leaves the method when nothing was shown, since back() on an empty vector is undefined.
        ASSERT_FALSE(shows.empty());
        // A copy, because the callback may ask for another show; the vector could then grow and
        // move the element whose callback is running.
        Show show = shows.back();
        show.callback(action, show.tag);
    }
    std::map<int, bool> available;
    std::vector<Show> shows;
};

// The player's controllers and the new-game models with the commerce subsystem registered, a
// stand-in store and ad service, and the statistics events read back from the Java bridge.
class CommerceFixture : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        WaitingBox::destroyInstance();
        // A static initialiser runs once per process, so the box types are registered once,
        // however many tests use the fixture.
        static const bool boxes = [] {
            for (int type : {1019, 1026, 1029}) {
                BoxRegistry::add(
                    type, [] { return StandInBox::create(); },
                    [](BoxViewBase* box, const BoxArgs& args) {
                    // The qualified name calls the base version directly, past any override. The
                    // arguments are kept for the test to read.
                    box->BoxViewBase::showBox();
                    static_cast<StandInBox*>(box)->typed = args;
                    });
            }
            return true;
        }();
        (void)boxes;
        registerCommerce();
        // Comes after registerCommerce, so that the mall and ads models are there to be built; the
        // assertions below check that they were.
        ASSERT_TRUE(Models::init(*gamedata::readJson(gamedata::dataDir() + "config_default.json")));
        ASSERT_NE(Models::mall, nullptr);
        ASSERT_NE(Models::ads, nullptr);
        ModelBaseInfo::_bDirty = false;
        pay = new FakePay();
        Pay::m_sInstance = pay;
        ads = new FakeAds();
        QD::AdsHelper::INSTANCE = ads;
        commerceControllers.create(Controllers::ads);
        commerceControllers.create(Controllers::mall);
        commerceControllers.create(Controllers::slots);
        engine::Application::setLanguage("en");
        // Drops the messages sent during setup, so events() sees only what the test causes.
        java->clear();
    }
    // The controllers go first, while the store and the ad service they call still exist. The
    // global pointers are cleared before the fakes are let go.
    void TearDown() override {
        commerceControllers.clear();
        Pay::m_sInstance = nullptr;
        pay->release();
        QD::AdsHelper::INSTANCE = nullptr;
        delete ads;
        WaitingBox::destroyInstance();
        ControllerFixture::TearDown();
    }

    static engine::ManualClock& clock() { return dynamic_cast<engine::ManualClock&>(engine::Clock::instance()); }
    // Whole seconds, rounded down: 1999 ms gives 1.
    static int64_t now() { return engine::Clock::instance().nowMillis() / 1000; }
    static int waiting() { return GameView::getInstance()->getWaittingBox()->getCount(); }
    static void script(std::vector<std::int64_t> values) {
        // Draws made after this take the given values in order, which fixes the outcome of a rate
        // test.
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
    }

    // The statistics events of one id sent so far, as "action,arg,arg2,arg3".
    std::vector<std::string> events(const std::string& id) const {
        std::vector<std::string> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Sync)) {
            auto doc = gamedata::parse(text);
            if (!doc->IsObject() || !doc->HasMember("eventName") || !(*doc)["eventName"].IsString()) continue;
            if (std::string((*doc)["eventName"].GetString()) != "stats.event") continue;
            const rapidjson::Value& data = (*doc)["data"];
            if (!data.IsObject() || !data.HasMember("eventId") || id != data["eventId"].GetString()) continue;
            const rapidjson::Value& d = data["data"];
            std::string line;
            for (const char* member : {"action", "arg", "arg2", "arg3"}) {
                if (!line.empty()) line += ",";
                // A missing or non-text member becomes "?", so the others keep their place in the
                // line.
                line += d.HasMember(member) && d[member].IsString() ? d[member].GetString() : "?";
            }
            out.push_back(line);
        }
        return out;
    }
    std::string topText() const {
        auto* box = confirm();
        // Empty both when no confirm box is open and when it has no label.
        return box && box->getTextLabel() ? box->getTextLabel()->text() : std::string();
    }

    FakePay* pay = nullptr;
    FakeAds* ads = nullptr;
    // Let go of before the store and the ad service they call.
    OwnedControllers commerceControllers;
};
