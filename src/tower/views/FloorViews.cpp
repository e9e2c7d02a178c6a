/*
 * Draws the kinds of floor that show more than a picture: each class lets its background base set
 * up first, then adds figures, texts, bars or an animation. Status observers registered in init
 * keep residents and guests in step with the model. The pooled bars and counters of decorating
 * floors and houses are built at the first setFloorEnable(true), then only switched on and off,
 * and updateFloorViewPos puts them back in place when the floor moves. Removal gives these widgets
 * up before the base clears the rest.
 */
#include "tower/views/FloorViews.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "framework/AppDelegate.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/SceneViewBase.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "tower/FloorInfoBase.h"
#include "tower/HouseInfo.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentInfo.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseInfo.h"
#include "tower/views/BatchFloorWidgets.h"
#include "tower/views/BuildingView.h"
#include "tower/views/PlayerWatch.h"
#include "tower/views/TowerFigures.h"

FloorDecoratingView::~FloorDecoratingView() { releaseWidgets(); }

bool FloorDecoratingView::init() {
    if (!FloorStaticBgView::init()) return false;
    _effect = LightEffectView::create("renovation");
    if (_effect) {
        addChild(_effect, 10);
        _effect->setPosition(_floorSize.width, 0);
        _effect->show(true);
    }
    return true;
}

// The base runs first because onStep tests _enabled, which this class never sets itself.
void FloorDecoratingView::setFloorEnable(bool on) {
    FloorStaticBgView::setFloorEnable(on);
    // Widgets are made at the first showing, so a floor that never comes on screen takes none. The
    // retain calls are balanced by the releases in releaseWidgets.
    if (on && !_progress) {
        _progress = BatchFloorProgress::create(1);
        _countdown = BatchFloorTimerView::create();
        if (_progress) _progress->retain();
        if (_countdown) _countdown->retain();
        updateFloorViewPos();
        // The timer runs on while the floor is off screen, where onStep returns at once. Its
        // callback captures this, so the id is kept for releaseWidgets to stop it before the view
        // dies; 0 means no timer.
        if (_stepTimer == 0)
            _stepTimer = TimerManager::getInstance()->alloc([this](void* p) { onStep(p); }, 1.0F, 0.0F,
                                                            TimerManager::REPEAT_FOREVER);
        onStep(nullptr);
    }
    if (_progress) _progress->setEnable(on);
    if (_countdown) _countdown->setEnable(on);
    // The time went on while the floor was off screen.
    if (on) onStep(nullptr);
}

void FloorDecoratingView::onStep(void*) {
    if (!_enabled) return;
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(_floor);
    if (!decorating) return;
    // The bar takes a percentage and the model gives a fraction, so a progress of 0.25 sets 25.
    if (_progress) _progress->setPercent(decorating->getDecorateProgress() * 100);
    if (_countdown) _countdown->setVal(static_cast<long>(decorating->getDecorateLeftTime()));
}

// The bar and countdown are not children of this node, so they must be moved by hand whenever the
// floor moves. The effect is a child and follows without help. Both pointers are null until the
// first showing.
void FloorDecoratingView::updateFloorViewPos() {
    FloorStaticBgView::updateFloorViewPos();
    const engine::Vec2 at = barPlace();
    if (_progress) {
        _progress->setPositionX(at.x);
        _progress->setPositionY(at.y);
    }
    if (_countdown) _countdown->setPos(at.x, at.y);
}

// Reached from removeFloor and again from the destructor, so each pointer is nulled once its
// object is given up and the second pass skips it.
void FloorDecoratingView::releaseWidgets() {
    TimerManager::getInstance()->stop(_stepTimer);
    _stepTimer = 0;
    if (_effect) {
        // Leaving the parent is enough here: init added the effect as a child without retaining
        // it, so there is no release to match.
        _effect->removeFromParent();
        _effect = nullptr;
    }
    if (_progress) {
        // The view is taken down before release, since release may destroy the object.
        _progress->removeView();
        _progress->release();
        _progress = nullptr;
    }
    if (_countdown) {
        _countdown->getText()->removeTxtView();
        _countdown->release();
        _countdown = nullptr;
    }
}

void FloorDecoratingView::removeFloor() {
    releaseWidgets();
    FloorStaticBgView::removeFloor();
}

FloorHouseView::~FloorHouseView() { releaseWidgets(); }

bool FloorHouseView::init() {
    if (!FloorDynamicBgView::init()) return false;
    // The one notifier fetched here serves all five house statuses below.
    auto* impl = NotificationManager::getInstance()->getImpl(HouseStatus_Employed);
    // Hiring can bring several residents at once, so this event carries a list, which may be null.
    // New figures are shown only if the floor is on screen at that moment.
    impl->addObserver(
        HouseStatus_Employed,
        [this](const HouseStatus&, FloorInfoBase*, const HouseEvent& event) {
        updateResientNum();
        if (event.residents)
            for (ResidentInfo* r : *event.residents) addResident(r, _enabled);
        },
        this, _floor, PRIORITY_NORMAL);
    impl->addObserver(
        HouseStatus_Expelled,
        [this](const HouseStatus&, FloorInfoBase*, const HouseEvent& event) {
        updateResientNum();
        removeResident(event.resident);
        },
        this, _floor, PRIORITY_NORMAL);
    impl->addObserver(
        HouseStatus_Expanded, [this](const HouseStatus&, FloorInfoBase*, const HouseEvent&) { updateResientNum(); },
        this, _floor, PRIORITY_NORMAL);
    // A resident at work keeps the bed, so only the figure goes and the count stays; expulsion
    // above changes both.
    impl->addObserver(
        HouseStatus_LeftForWork,
        [this](const HouseStatus&, FloorInfoBase*, const HouseEvent& event) { removeResident(event.resident); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        HouseStatus_CameHome,
        [this](const HouseStatus&, FloorInfoBase*, const HouseEvent& event) { addResident(event.resident, _enabled); },
        this, _floor, PRIORITY_NORMAL);
    // Residents already living here sent no event to this view, so they are added by hand. Empty
    // beds are null, and those with a job are skipped, matching the removal on leaving for work.
    // They start hidden because the floor is not yet enabled.
    if (auto* house = dynamic_cast<HouseInfo*>(_floor))
        for (ResidentInfo* r : house->getBeds())
            if (r && !r->getIsHasJob()) addResident(r, false);
    return true;
}

// Does nothing until the first showing has made the bar and text; setFloorEnable calls it again
// right after creating them, so changes missed before then still appear.
void FloorHouseView::updateResientNum() {
    auto* house = dynamic_cast<HouseInfo*>(_floor);
    if (!_bar || !_text || !house) return;
    const int n = house->getEmployerCount();
    const int m = static_cast<int>(house->getBeds().size());
    char text[32] = {0};
    std::snprintf(text, sizeof text, "%d/%d", n, m);
    _text->setString(text);
    // With 3 of 4 beds taken the text reads 3/4 and the bar stands at 75. A house without beds
    // gives 0 instead of dividing by zero.
    _bar->setPercent(m > 0 ? static_cast<float>(n) / static_cast<float>(m) * 100 : 0.0F);
}

void FloorHouseView::setFloorEnable(bool on) {
    FloorDynamicBgView::setFloorEnable(on);
    if (on && !_bar) {
        _bar = BatchFloorProgress::create(2);
        _text = BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_TIMER, BuildingViewPool::LAYER_TIMER);
        if (_bar) _bar->retain();
        if (_text) {
            _text->retain();
            // Bar and text share the point from barPlace, so the text is anchored at its centre to
            // sit in the middle of the bar.
            _text->setAnchorPos(BatchFloorTxt::ANCHOR_CENTRE);
        }
        updateFloorViewPos();
        updateResientNum();
    }
    if (_bar) _bar->setEnable(on);
    if (_text) _text->setEnable(on);
}

void FloorHouseView::updateFloorViewPos() {
    FloorDynamicBgView::updateFloorViewPos();
    const engine::Vec2 at = barPlace();
    if (_bar) {
        _bar->setPositionX(at.x);
        _bar->setPositionY(at.y);
    }
    if (_text) _text->setPos(at.x, at.y);
}

void FloorHouseView::releaseWidgets() {
    if (_bar) {
        _bar->removeView();
        _bar->release();
        _bar = nullptr;
    }
    if (_text) {
        _text->removeTxtView();
        _text->release();
        _text = nullptr;
    }
}

void FloorHouseView::removeFloor() {
    releaseWidgets();
    FloorDynamicBgView::removeFloor();
}

bool FloorHallView::init() {
    if (!FloorStaticBgView::init()) return false;
    auto* vip = NotificationManager::getInstance()->getImpl(VIPRoomStatus_Stored);
    vip->addObserver(
        VIPRoomStatus_Used,
        [this](const VIPRoomStatus&, FloorInfoBase*, const VIPRoomEvent& event) { removeResident(event.guest); }, this,
        _floor, PRIORITY_NORMAL);
    vip->addObserver(
        VIPRoomStatus_Stored,
        [this](const VIPRoomStatus&, FloorInfoBase*, const VIPRoomEvent& event) { addResident(event.guest, _enabled); },
        this, _floor, PRIORITY_NORMAL);
    PlayerWatch& player = PlayerWatchPort::get();
    // This callback touches nothing of the view: it only plays a sound, whichever floor the
    // resident was expelled from.
    player.observeResidentExpelled(this,
                                   [] { GameMusic::getInstance()->playSoundEffect("resident_evict", false, 1.0F); });
    auto* floors = NotificationManager::getInstance()->getImpl(FloorStatus_FindGameStarted);
    floors->addObserver(
        FloorStatus_FindGameStarted,
        [this](const FloorStatus&, FloorInfoBase*, const FloorEvent& event) { onStartFindGame(event.avatar); }, this,
        nullptr, PRIORITY_NORMAL);
    floors->addObserver(
        FloorStatus_FindGameEnded, [this](const FloorStatus&, FloorInfoBase*, const FloorEvent&) { onEndFindGame(); },
        this, nullptr, PRIORITY_NORMAL);
    player.observeProfileReplaced(this, [this] { onUserChangeProfile(); });
    if (auto* room = dynamic_cast<VIPRoomInfo*>(_floor))
        for (ResidentInfo* guest : room->getSlots())
            if (guest) addResident(guest, false);
    // The profile may be null. The pointer is kept because it is the key by which the avatar's
    // figure is later found, hidden or removed.
    _avatar = PlayerAccountPort::get().profile();
    if (_avatar) addResident(_avatar, false);
    return true;
}

void FloorHallView::onUserChangeProfile() {
    // The old figure must go before _avatar is overwritten, as it can be found only by the old
    // pointer. Without a new profile _avatar stays null and the find-game handlers do nothing.
    if (_avatar) removeResident(_avatar);
    _avatar = PlayerAccountPort::get().profile();
    if (!_avatar) return;
    addResident(_avatar, false);
    if (engine::Node* view = getResidentView(_avatar)) TowerFiguresPort::get().setEnabled(view, true);
}

// The avatar in the event is ignored: the hall hides its own avatar's figure for the length of the
// game. The figure stays registered, so onEndFindGame only has to make it visible again.
void FloorHallView::onStartFindGame(ResidentInfo*) {
    if (engine::Node* view = _avatar ? getResidentView(_avatar) : nullptr) view->setVisible(false);
}

void FloorHallView::onEndFindGame() {
    if (engine::Node* view = _avatar ? getResidentView(_avatar) : nullptr) view->setVisible(true);
}

// The level text hangs in the tower's element layer, not under this node, so it would outlive the
// view unless removed here. The release matches the retain in updateLvTxt.
FloorWarehouseView::~FloorWarehouseView() {
    if (_levelText) {
        _levelText->removeFromParent();
        _levelText->release();
        _levelText = nullptr;
    }
}

bool FloorWarehouseView::init() {
    if (!FloorStaticBgView::init()) return false;
    NotificationManager::getInstance()
        ->getImpl(WarehouseStatus_Upgraded)
        ->addObserver(
            WarehouseStatus_Upgraded,
            [this](const WarehouseStatus&, FloorInfoBase*, const WarehouseEvent&) { updateLvTxt(); }, this, _floor,
            PRIORITY_NORMAL);
    updateLvTxt();
    initArmature();
    playArmature();
    return true;
}

// The first call builds and places the text; later calls, one for each upgrade, only change its
// string.
void FloorWarehouseView::updateLvTxt() {
    if (!_levelText) {
        const bool wide = ResolutionManager::getInstance()->designIndex == 1;
        _levelText = engine::ui::Text::create("0", "font/W9.TTF", wide ? 38.0F : 16.0F);
        // Anchored at its left edge, the text starts at barPlace and grows to the right as the
        // level gains digits.
        _levelText->setAnchor({0, 0.5F});
        _levelText->setAlignment(engine::HAlign::Left);
        _levelText->retain();
        _levelText->setPosition(barPlace());
        GameView* game = GameView::getInstance();
        const auto type = game->getCurSceneType();
        // Only the own and a friend's tower scene have an element layer to hold the text. In other
        // scenes it has no parent and lives by the retain above.
        if ((type == GameView::SCENE_USER_BUILDING || type == GameView::SCENE_FRIEND_BUILDING) && game->getCurScene()) {
            auto* tower = engine::findByName<BuildingViewBase>(game->getCurScene(), BuildingViewBase::kName);
            if (tower && tower->getElementLayer()) tower->getElementLayer()->addChild(_levelText);
        }
    }
    auto* warehouse = dynamic_cast<WarehouseInfo*>(_floor);
    char text[32] = {0};
    // A level with id 7 reads Lv.7; a floor that is no warehouse, or has no level, reads Lv.0.
    std::snprintf(text, sizeof text, "Lv.%d", warehouse && warehouse->getLevel() ? warehouse->getLevel()->id : 0);
    _levelText->setText(text);
}

void FloorWarehouseView::initArmature() {
    engine::Armatures::loadFiles("light_effect/ck_mov.png", "light_effect/ck_mov.plist", "light_effect/ck_mov.xml");
    _armature = engine::Armature::create("ck_mov");
    if (!_armature) return;
    // The end of a run schedules the next through playArmature, which keeps the animation
    // recurring with a new pause each time.
    _armature->setMovementHandler([this](engine::Armature*, engine::MovementEvent type, const std::string&) {
        if (type == engine::MovementEvent::Complete) playArmature();
    });
    addChild(_armature, 10);
    _armature->setPosition(_floorSize.width, 0);
}

void FloorWarehouseView::playArmature() {
    if (!_armature) return;
    using namespace engine::action;
    // A random whole number from 1 to 5 sets the wait, so the animation does not repeat at a fixed
    // beat. The wait is an action on this node, not on the armature.
    const float pause = static_cast<float>(Utils::getRandomNumber(1, 5));
    engine::runAction(this, sequence({delay(pause), call([this] {
                                          if (_armature) _armature->playIndex(0, -1, 0);
                                      })}));
}

void FloorWarehouseView::setFloorEnable(bool on) {
    FloorStaticBgView::setFloorEnable(on);
    // Only visibility changes; the cycle of pauses and runs goes on while the floor is off screen.
    if (_armature) _armature->setVisible(on);
}

void FloorWarehouseView::updateFloorViewPos() {
    FloorStaticBgView::updateFloorViewPos();
    if (_armature) _armature->setPosition(_floorSize.width, 0);
}
