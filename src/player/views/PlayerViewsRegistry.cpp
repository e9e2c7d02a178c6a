/*
 * Connects the player's views to the rest of the game. registerPlayerViews registers the main UI
 * view, the boxes and the stats member, and installs adapters into ports, through which other
 * subsystems reach the player and the main UI. The adapters hold no view or player of their own:
 * they look up the current UI view or Models::user on each call, so they stay usable when either
 * is replaced or absent.
 */
#include "player/views/PlayerViewsRegistry.h"

#include <memory>

#include <memory>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "player/Models.h"
#include "player/PlayerStatus.h"
#include "player/StatsInfo.h"
#include "player/UserInfo.h"
#include "player/views/BagBoxView.h"
#include "player/views/MaterialTipsBox.h"
#include "player/views/SettingBox.h"
#include "player/views/UserInfoBox.h"
#include "player/views/UserMainUIView.h"
#include "player/views/avatar/AvatarBoxesRegistry.h"
#include "residents/HumanResourceInfo.h"
#include "residents/boxes/HiringStamina.h"
#include "tower/TowerMainUi.h"
#include "tower/views/MainUiDrops.h"
#include "tower/views/PlayerWatch.h"

namespace {

// The own player's stamina; between models there is none to count.
class UserHiringStamina final : public HiringStamina {
public:
    // Without a loaded player both calls answer 0 instead of following a null pointer.
    int maxCount() const override { return Models::user ? Models::user->getSinewMaxCount() : 0; }
    std::int64_t secondsToNextUnit() const override { return Models::user ? Models::user->getSinewCountdown() : 0; }
};

// The cast gives null when the current UI view is of another type, so callers must test the
// result.
UserMainUIView* mainUI() { return dynamic_cast<UserMainUIView*>(GameView::getInstance()->getCurUIView()); }

template <class F>
void withMainUI(F&& f) {
    if (UserMainUIView* view = mainUI()) f(view);
}

// Pairs each box id with a function that creates the box. The first two also get an opener, which
// unpacks the arguments and calls the box's own showBox overload.
void registerBoxes() {
    BoxRegistry::add(
        GameView::BOX_MATERIAL_TIPS, [] { return static_cast<BoxViewBase*>(MaterialTipsBox::create()); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* tips = dynamic_cast<MaterialTipsBox*>(box);
        const auto* materials = std::get_if<box_args::Materials>(&args);
        // Arguments of another kind leave the box unshown, as there would be no price or
        // call-backs to give it.
        if (!tips || !materials) return;
        // Stands in when no material list was passed: the box then opens with its price and no
        // rows.
        static const BoxMaterials none;
        tips->showBox(materials->materials ? *materials->materials : none, static_cast<unsigned long>(materials->value),
                      materials->first, materials->second);
        });
    BoxRegistry::add(
        GameView::BOX_NEWBIES_ACCELERATION, [] { return static_cast<BoxViewBase*>(NewbiesAccelerationBox::create()); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* fly = dynamic_cast<NewbiesAccelerationBox*>(box);
        // Without a flag the box opens on the offer, since false selects the gift panel.
        const auto* flag = std::get_if<box_args::Flag>(&args);
        if (fly) fly->showBox(flag ? flag->value : false);
        });
    BoxRegistry::add(GameView::BOX_BAG, [] { return static_cast<BoxViewBase*>(BagBoxView::create()); });
    BoxRegistry::add(GameView::BOX_SETTING, [] { return static_cast<BoxViewBase*>(SettingBox::create()); });
    BoxRegistry::add(GameView::BOX_USER_INFO, [] { return static_cast<BoxViewBase*>(UserInfoBox::create()); });
}

class MainUIDrops final : public MainUiDrops {
public:
    // The result tells the caller whether the main UI took the animation; on false it was handed
    // to nobody and is still the caller's to deal with.
    bool takeGold(engine::Node* animation) override {
        UserMainUIView* view = mainUI();
        if (view) view->setGoldArmature(animation);
        return view != nullptr;
    }
    bool takeMaterial(engine::Node* animation) override {
        UserMainUIView* view = mainUI();
        if (view) view->setMaterialArmature(animation);
        return view != nullptr;
    }
};

// The player's posts are heard from the player loaded when the view asks.
class ModelsWatch final : public PlayerWatch {
public:
    void observeGold(void* observer, const std::function<void()>& changed) override {
        observeUser(UserStatus_Gold, observer, changed);
    }
    void observeProfileReplaced(void* observer, const std::function<void()>& replaced) override {
        observeUser(UserStatus_ProfileReplaced, observer, replaced);
    }
    void observeResidentExpelled(void* observer, const std::function<void()>& expelled) override {
        // The call-back is captured by value because the reference parameter may be gone by the
        // time the notification comes. The sender argument is null here, whereas observeUser
        // passes the loaded player.
        NotificationManager::getInstance()
            ->getImpl(HRStatus_Expelled)
            ->addObserver(
                HRStatus_Expelled, [expelled](const HRStatus&, HumanResourceInfo*, const HREvent&) { expelled(); },
                observer, nullptr, PRIORITY_NORMAL);
    }
    bool isVisiting() const override { return Models::isVisiting; }

private:
    static void observeUser(UserStatus status, void* observer, const std::function<void()>& callback) {
        // With no player loaded nothing is registered and the caller isn't told. A view that asks
        // too early, or that outlives a change of player, has to ask again to hear the new one.
        if (!Models::user) return;
        NotificationManager::getInstance()->getImpl(status)->addObserver(
            status, [callback](const UserStatus&, UserInfo*, const UserEvent&) { callback(); }, observer, Models::user,
            PRIORITY_NORMAL);
    }
};

// The main UI while it is the current UI view; otherwise the call is dropped.
class MainUiForTower final : public TowerMainUi {
public:
    void setGoodsArrowVisible(bool visible) override {
        withMainUI([visible](auto* v) { v->setGoodsArrowVisible(visible); });
    }
    void setGiftButtonVisible(bool visible) override {
        withMainUI([visible](auto* v) { v->setGiftButtonVisible(visible); });
    }
    void updateDailyRewardBtn() override {
        withMainUI([](auto* v) { v->updateDailyRewardBtn(); });
    }
    void showFloorControl() override {
        withMainUI([](auto* v) { v->showFloorControl(); });
    }
    void closeFloorControl() override {
        withMainUI([](auto* v) { v->closeFloorControl(); });
    }
};

// Each port takes ownership of its adapter through the unique_ptr.
void registerLinks() {
    MainUiDropsPort::install(std::make_unique<MainUIDrops>());
    PlayerWatchPort::install(std::make_unique<ModelsWatch>());

    TowerMainUiPort::install(std::make_unique<MainUiForTower>());
}

}  // namespace

void registerPlayerViews() {
    // The initializer of a local static runs once, even with concurrent first calls, so calling
    // registerPlayerViews again registers nothing twice.
    static const bool done = [] {
        GameView::registerUIView(GameView::UI_MAIN, [] { return static_cast<UIViewBase*>(UserMainUIView::create()); });
        registerBoxes();
        registerAvatarBoxes();
        registerLinks();
        HiringStaminaPort::install(std::make_unique<UserHiringStamina>());
        Models::registerMember<StatsInfo>("stats", Models::stats, StatsInfo::fromMember);
        return true;
    }();
    (void)done;
}
