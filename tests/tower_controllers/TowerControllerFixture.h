#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/TestHooks.h"
#include "framework/AdsService.h"
#include "framework/TimerManager.h"
#include "kit/StatsCollector.h"
#include "tests/player/ControllerFixture.h"
#include "tests/tower/GameData.h"
#include "residents/ResidentController.h"
#include "tower/DecoratingController.h"
#include "tower/HouseController.h"
#include "tower/MallDesigns.h"
#include "tower/ResidentStaffing.h"
#include "tower/ShopController.h"
#include "tower/TowerEvents.h"
#include "tower/TowerMainUi.h"
#include "tower/TowerStatus.h"
#include "tower/VIPRoomController.h"
#include "tower/WarehouseController.h"
#include "tower/boxes/ElevatorBoxes.h"

// What the tower tells the achievements and the statistics, in order.
class RecordedTowerEvents final : public TowerEvents {
public:
    explicit RecordedTowerEvents(std::vector<std::string>& calls) : calls_(calls) {}
    void decorateFloor(DecoratingFloorInfo*) override { calls_.push_back("decorateFloor"); }
    void startSell(OrderInfo*) override { calls_.push_back("startSell"); }
    void expandHouse(HouseInfo*) override { calls_.push_back("expandHouse"); }
    void upgradeWarehouse(WarehouseInfo*) override { calls_.push_back("upgradeWarehouse"); }
    void activateVIPRoom(VIPRoomInfo*) override { calls_.push_back("activateVIPRoom"); }
    void employResidents(const std::vector<ResidentInfo*>& r) override {
        calls_.push_back("employResidents " + std::to_string(r.size()));
    }
    void hireResident(ResidentInfo*, ResidentInfo* former) override {
        calls_.push_back(former ? "hireResident replacing" : "hireResident");
    }
    void fireResidents(const std::vector<ResidentInfo*>& r) override {
        calls_.push_back("fireResidents " + std::to_string(r.size()));
    }
    void expelResidents(ResidentInfo*) override { calls_.push_back("expelResidents"); }
    void finishElevatorTask(ElevatorTaskType kind) override {
        calls_.push_back("finishElevatorTask " + std::to_string(static_cast<int>(kind)));
    }
    void countElevatorDelivery() override { calls_.push_back("countElevatorDelivery"); }

private:
    std::vector<std::string>& calls_;
};

// A mall that records when its lists are built again and offers no speciality design.
class RecordedMallLists final : public MallDesigns {
public:
    explicit RecordedMallLists(std::vector<std::string>& calls) : calls_(calls) {}
    void refreshLists() override { calls_.push_back("initMallLists"); }
    std::vector<BuildableFloorInfo*> specialtyDesigns() const override { return {}; }

private:
    std::vector<std::string>& calls_;
};

// The warehouse arrow's states, in order.
class RecordedArrows final : public TowerMainUi {
public:
    explicit RecordedArrows(std::vector<bool>& arrows) : arrows_(arrows) {}
    void setGoodsArrowVisible(bool visible) override { arrows_.push_back(visible); }
    void setGiftButtonVisible(bool) override {}
    void updateDailyRewardBtn() override {}
    void showFloorControl() override {}
    void closeFloorControl() override {}

private:
    std::vector<bool>& arrows_;
};

// The controllers of the floors over the real boxes and payment path, with the links to the
// subsystems above recorded.
class TowerControllerFixture : public ControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = [] {
            for (int type :
                 {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1020, 1032}) {
                BoxRegistry::add(
                    type, [] { return StandInBox::create(); },
                    [](BoxViewBase* box, const BoxArgs& args) {
                    box->BoxViewBase::showBox();
                    static_cast<StandInBox*>(box)->typed = args;
                    });
            }
            // The elevator's ad-effect box is the real one: the controller shows it directly.
            BoxRegistry::add(GameView::BOX_CONFIRM_ELEVATOR_EFFECT,
                             [] { return ConfirmElevatorEffectBoxView::create(); });
            return true;
        }();
        (void)registered;
        ControllerFixture::SetUp();
        floors.make(Controllers::decorating);
        floors.make(Controllers::shop);
        floors.make(Controllers::house);
        floors.make(Controllers::resident);
        floors.make(Controllers::warehouse);
        floors.make(Controllers::vipRoom);
        events.emplace(std::make_unique<RecordedTowerEvents>(calls));
        ads.emplace(std::make_unique<RecordedAds>(*this));
        staffing.emplace(std::make_unique<ResidentControllerStaffing>());
        mallLists.emplace(std::make_unique<RecordedMallLists>(calls));
        mainUi.emplace(std::make_unique<RecordedArrows>(arrows));
    }
    void TearDown() override {
        floors.clear();
        staffing.reset();
        ads.reset();
        events.reset();
        mainUi.reset();
        mallLists.reset();
        ControllerFixture::TearDown();
    }

    // The text of the top confirm or notice box, or "" when none is on top.
    std::string topText() const {
        ConfirmBoxView* box = confirm();
        return box ? box->getTextLabel()->text() : std::string();
    }
    void ok() {
        ASSERT_NE(confirm(), nullptr);
        confirm()->onOkClick(nullptr);
    }
    void cancel() {
        ASSERT_NE(confirm(), nullptr);
        confirm()->onCancelClick(nullptr);
    }
    BoxViewBase* boxOf(int type) const {
        return GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type));
    }
    template <typename T>
    T* firstFloor() const {
        for (FloorInfoBase* f : Models::building->getFloorList()) {
            if (auto* t = dynamic_cast<T*>(f)) return t;
        }
        return nullptr;
    }

    // The first unlocked design of a list (0 houses, 1 shops).
    BuildableFloorInfo* design(int list) const {
        for (BuildableFloorInfo* d : Models::building->getBuildableFloors().at(DecorateFloorType(list))) {
            if (d->unlocked) return d;
        }
        return nullptr;
    }
    // Turns the top rough floor (a new one when there is none) into a finished floor of the first
    // unlocked design of a list (0 houses, 1 shops); gives its number.
    int decorateTopRough(int list) {
        RoughInfo* rough = nullptr;
        for (FloorInfoBase* f : Models::building->getFloorList()) {
            if (auto* r = dynamic_cast<RoughInfo*>(f)) rough = r;
        }
        if (!rough) rough = Models::building->createRough();
        const int number = rough->getNumber();
        Models::building->redecorateFloor(rough, design(list)->cfg);
        return number;
    }
    ShopInfo* makeShop() { return Models::building->getShop(decorateTopRough(1)); }
    // A hired resident, lodged in a house bed.
    ResidentInfo* hire() {
        for (auto [id, cfgs] : Models::hr->hirePool) {
            if (!cfgs.empty()) return Models::hr->employTargetCfgResident(cfgs.begin()->second);
        }
        return nullptr;
    }

    // The statistics events sent so far, as "id a b c d".
    std::vector<std::string> statsEvents() const {
        std::vector<std::string> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Sync)) {
            rapidjson::Document doc;
            doc.Parse(text.c_str());
            if (!doc.IsObject() || !doc.HasMember("eventName") ||
                std::string(doc["eventName"].GetString()) != "stats.event")
                continue;
            const auto& data = doc["data"];
            if (!data.HasMember("eventId") || !data["data"].HasMember("action")) continue;
            std::string line = data["eventId"].GetString();
            for (const char* key : {"action", "arg", "arg2", "arg3"})
                line += std::string(" ") + data["data"][key].GetString();
            out.push_back(line);
        }
        return out;
    }
    int eventCount(const std::string& id) const {
        int n = 0;
        for (const std::string& e : statsEvents()) n += e.rfind(id + " ", 0) == 0;
        return n;
    }

    // Every point offers an ad or none, as adsAvailable says; the checks and shows are recorded and
    // the last show's call-back kept.
    class RecordedAds final : public AdsService {
    public:
        explicit RecordedAds(TowerControllerFixture& test) : test_(test) {}
        bool enabled(AdPoint point, bool) override {
            test_.adsChecked.push_back(static_cast<int>(point));
            return test_.adsAvailable;
        }
        void show(AdPoint point, const std::function<void(AdsEvent)>& onEvent) override {
            test_.adsShown.push_back(static_cast<int>(point));
            test_.adsCallback = onEvent;
        }
        void showReportingPoint(AdPoint point, const std::function<void(AdPoint, AdsEvent)>& onEvent) override {
            test_.adsShown.push_back(static_cast<int>(point));
            test_.pointCallback = [onEvent](int reported, AdsEvent event) { onEvent(AdPoint{reported}, event); };
        }
        void listen(void*, const std::function<void(AdsEvent)>&) override {}
        void stopListening(void*) override {}

    private:
        TowerControllerFixture& test_;
    };

    // The floors' controllers and those a test adds, let go of before the ports they call.
    OwnedControllers floors;
    std::vector<std::string> calls;
    std::optional<TowerEventsPort::Scoped> events;
    std::optional<AdsServicePort::Scoped> ads;
    std::optional<ResidentStaffingPort::Scoped> staffing;
    std::optional<TowerMainUiPort::Scoped> mainUi;
    std::optional<MallDesignsPort::Scoped> mallLists;
    std::vector<int> adsChecked;
    std::vector<int> adsShown;
    std::vector<bool> arrows;
    bool adsAvailable = false;
    std::function<void(AdsEvent event)> adsCallback;
    // The last show that reports its point, called with the point reported.
    std::function<void(int point, AdsEvent event)> pointCallback;
};
