/*
 * Builds the parts common to the tower's floors and keeps them at the height given by the floor's
 * number, then adds a fixed background in one subclass and a picture loaded on demand in another.
 * init() works out sizes and subscribes to floor events, setFloorEnable() borrows or returns pool
 * sprites as the floor comes and goes, and removeFloor() takes the view down. Pool sprites and
 * effects are placed in tower coordinates with getBaseY(), while children of the view use offsets
 * from its own corner.
 */
#include "tower/views/FloorViewBase.h"

#include <memory>
#include <string>
#include <vector>

#include "config/GameIds.h"
#include "engine/Director.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "tower/FloorInfoBase.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BatchFloorWidgets.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/TowerFigures.h"

namespace {

const char* industrySound(int industry) {
    switch (industry) {
    case IndustryType_Foods: return "floor_click_food";
    case IndustryType_Clothes: return "floor_click_dress";
    case IndustryType_Recreation: return "floor_click_entertainment";
    case IndustryType_Merchandise: return "floor_click_mall";
    case IndustryType_House: return "floor_click_house";
    default: return nullptr;
    }
}

}  // namespace

// Without a floor or its configuration, the type and id keep the defaults from the class.
FloorViewBase::FloorViewBase(FloorInfoBase* floor) : _floor(floor) {
    if (floor && floor->getFloorCfg()) {
        _floorType = floor->getFloorCfg()->kind;
        _floorCfgId = static_cast<std::uint64_t>(floor->getFloorCfg()->id);
    }
}

FloorViewBase::~FloorViewBase() {
    // Qualified, because in a destructor a virtual call no longer reaches a subclass. The number
    // text is released only afterwards, as removeFloor() still uses it to return the glyphs.
    FloorViewBase::removeFloor();
    if (_floorNum) _floorNum->release();
}

// Null when the current scene is not the tower's; callers then skip their effects.
UserBuildingView* FloorViewBase::ownTowerView() {
    auto* scene = dynamic_cast<UserBuildingSceneView*>(GameView::getInstance()->getCurScene());
    return scene ? scene->getBuildingView() : nullptr;
}

// Floor 1 stands at 0 and each floor one height above the last: with a height of 200, floor 4
// starts at 600. A missing floor counts as number 1.
float FloorViewBase::getBaseY() const {
    return _floorSize.height * static_cast<float>((_floor ? _floor->getNumber() : 1) - 1);
}

// Leaves out getBaseY(), since figures are children of this view and move with it.
engine::Vec2 FloorViewBase::residentPlace() const {
    return {_floorSize.width + _roomsSize.width * 0.1F, _floorSize.height * 0.05F};
}

engine::Vec2 FloorViewBase::barPlace() const {
    return {_floorSize.width + _roomsSize.width * 0.85F, getBaseY() + _floorSize.height * 0.95F};
}

bool FloorViewBase::init() {
    if (!engine::Node::init() || !_floor) return false;
    const engine::Size window = engine::Director::instance().windowSize();
    _floorSize = BuildingViewPool::getInstance()->getFloorSize();
    _viewSize = {window.width, _floorSize.height};
    // The rooms take the width left beside the elevator strip: a window of 640 and a strip of 120
    // give 520.
    _roomsSize = {window.width - _floorSize.width, _floorSize.height};
    setContentSize(_viewSize);
    setAnchor({0, 0});
    setPosition(0, getBaseY());
    nameAfterFloor();
    // The call-backs hold a bare this, so removeFloor() must drop them by that owner before the
    // view dies.
    auto* impl = NotificationManager::getInstance()->getImpl(FloorStatus_Activated);
    impl->addObserver(
        FloorStatus_Activated, [this](const FloorStatus&, FloorInfoBase*, const FloorEvent&) { onActiveFloor(); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        FloorStatus_FindGameStarted,
        [this](const FloorStatus&, FloorInfoBase*, const FloorEvent& event) { onStartFindGame(event.avatar); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        FloorStatus_FindGameEnded, [this](const FloorStatus&, FloorInfoBase*, const FloorEvent&) { onEndFindGame(); },
        this, _floor, PRIORITY_NORMAL);
    return true;
}

// The add and remove methods test what is already there, so repeating a value borrows nothing
// twice. Resident figures remain children either way and are only switched.
void FloorViewBase::setFloorEnable(bool on) {
    _enabled = on;
    if (on) {
        addFloorBar();
        addFloorName();
        addElevatorBg();
        addUnactivatedView();
    } else {
        removeFloorBar();
        removeFloorName();
        removeElevatorBg();
        removeUnactivatedView();
    }
    setFloorNumVisible(on);
    TowerFigures& figures = TowerFiguresPort::get();
    for (auto& [resident, view] : _residentViews) figures.setEnabled(view, on);
}

bool FloorViewBase::onFloorClick() {
    const int industry = _floor && _floor->getFloorCfg() ? _floor->getFloorCfg()->industry : 0;
    if (const char* sound = industrySound(industry)) GameMusic::getInstance()->playSoundEffect(sound, false, 1.0F);
    return false;
}

// Can run more than once, as each part is nulled or flagged when it goes; the destructor relies on
// this after an explicit call.
void FloorViewBase::removeFloor() {
    if (_findGameView) {
        _findGameView->removeFromParent();
        _findGameView = nullptr;
    }
    removeFloorBar();
    removeFloorName();
    removeFloorNum();
    removeElevatorBg();
    removeUnactivatedView();
    if (_activationEffect) {
        _activationEffect->removeFromParent();
        _activationEffect = nullptr;
    }
    NotificationManager::getInstance()->removeObserverAll(this);
    // Leaving the parent comes last, because it may drop the last reference and destroy the view.
    if (parent()) removeFromParent();
}

// The pointer alone records a borrowed sprite. When the pool gives none it stays null and the next
// enable asks again; the bar, the name and the unactivated view work the same way.
void FloorViewBase::addElevatorBg() {
    if (_elevatorBg) return;
    _elevatorBg = BuildingViewPool::getInstance()->getElevatorBgImg();
    if (_elevatorBg) _elevatorBg->setPosition(0, getBaseY());
}

void FloorViewBase::removeElevatorBg() {
    if (!_elevatorBg) return;
    BuildingViewPool::getInstance()->disposeElevatorBgImg(_elevatorBg);
    _elevatorBg = nullptr;
}

void FloorViewBase::addFloorBar() {
    if (_floorBar || !_floor || !_floor->getFloorCfg()) return;
    _floorBar = BuildingViewPool::getInstance()->getFloorBarImg(_floor->getFloorCfg()->industry);
    if (_floorBar)
        _floorBar->setPosition(_floorSize.width + _roomsSize.width * -0.016F, getBaseY() + _floorSize.height * 0.95F);
}

void FloorViewBase::removeFloorBar() {
    if (!_floorBar) return;
    BuildingViewPool::getInstance()->disposeFloorBarImg(_floorBar);
    _floorBar = nullptr;
}

void FloorViewBase::addFloorName() {
    if (_floorName) return;
    _floorName = BuildingViewPool::getInstance()->getFloorNameImg(static_cast<unsigned long>(_floorCfgId));
    if (_floorName)
        _floorName->setPosition(_floorSize.width + _roomsSize.width * 0.02F, getBaseY() + _floorSize.height * 0.95F);
}

void FloorViewBase::removeFloorName() {
    if (!_floorName) return;
    BuildingViewPool::getInstance()->disposeFloorNameImg(_floorName);
    _floorName = nullptr;
}

void FloorViewBase::setFloorNumVisible(bool visible) {
    // A floor off screen gives its number glyphs back too, so the pool stays the size of the window.
    if (visible) addFloorNum();
    else removeFloorNum();
}

void FloorViewBase::addFloorNum() {
    if (!_floor || _floorNumShown) return;
    // The text is made once and kept while the view lives; only its glyphs come and go.
    if (!_floorNum) {
        _floorNum = BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_FLOOR_NUM, BuildingViewPool::LAYER_FLOOR_NUM);
        if (!_floorNum) return;
        _floorNum->retain();
        _floorNum->setAnchorPos(BatchFloorTxt::ANCHOR_CENTRE);
    }
    _floorNumShown = true;
    const int number = _floor->getNumber();
    // The text is rebuilt only for a new number, as a floor scrolling in and out keeps its own.
    if (number != _floorNumFor) {
        _floorNumFor = number;
        _floorNumText = std::to_string(number);
    }
    // Positioned before its glyphs are taken, so each is placed once.
    _floorNum->setPos(_floorSize.width * 0.45F, getBaseY() + _floorSize.height * 0.65F);
    _floorNum->setString(_floorNumText);
}

// _floorNumShown is set only once _floorNum exists, so the pointer needs no test below.
void FloorViewBase::removeFloorNum() {
    if (!_floorNumShown) return;
    _floorNumShown = false;
    // At once: the next floor on screen takes these glyphs.
    _floorNum->removeTxtView();
}

void FloorViewBase::addUnactivatedView() {
    if (_floorType == FloorType_Decorating || !_floor || _floor->getIsActivated() || _unactivated) return;
    _unactivated = BuildingViewPool::getInstance()->getUnactivatedView();
    if (_unactivated) _unactivated->setPosition(_floorSize.width, getBaseY());
}

void FloorViewBase::removeUnactivatedView() {
    if (!_unactivated) return;
    BuildingViewPool::getInstance()->disposeUnactivatedView(_unactivated);
    _unactivated = nullptr;
}

// An effect left from an earlier activation is replaced, so _activationEffect names one at most.
// removeFloor() also takes it down, because its completion call-back holds this.
void FloorViewBase::onActiveFloor() {
    removeUnactivatedView();
    UserBuildingView* tower = ownTowerView();
    if (!tower) return;
    if (_activationEffect) _activationEffect->removeFromParent();
    _activationEffect = LightEffectView::create("kaiye");
    if (_activationEffect) {
        tower->getAnimationLayer()->addChild(_activationEffect);
        _activationEffect->setPosition(_floorSize.width, getBaseY());
        _activationEffect->show(false);
        _activationEffect->setCompleteFun([this] { onActiveFloorAnimationFinish(); });
    }
    GameMusic::getInstance()->playSoundEffect("upgrade", false, 1.0F);
}

// Forgets the effect, so that removeFloor() and the next activation do not touch it once it has
// finished.
void FloorViewBase::onActiveFloorAnimationFinish() { _activationEffect = nullptr; }

// Returns null when there is no resident or no figure could be made. The figure becomes a child
// here, but the caller records it, in _residentViews or in _findGameView.
engine::Node* FloorViewBase::createResidentView(ResidentInfo* resident) {
    if (!resident) return nullptr;
    TowerFigures& figures = TowerFiguresPort::get();
    engine::Node* view = figures.create(resident);
    if (!view) return nullptr;
    addChild(view, 100);
    view->setPosition(residentPlace());
    figures.setState(view, FigureState::Room);
    return view;
}

void FloorViewBase::addResident(ResidentInfo* resident, bool show) {
    engine::Node* view = createResidentView(resident);
    if (!view) return;
    TowerFigures& figures = TowerFiguresPort::get();
    _residentViews.emplace(resident, view);
    // The walk reaches the window's right edge: a figure at x = 172 in a window 640 wide gets 468.
    figures.setWalkWidth(view, engine::Director::instance().windowSize().width - view->position().x);
    figures.setState(view, FigureState::Room);
    // On a disabled floor the figure waits for setFloorEnable(true), which goes through
    // _residentViews.
    if (show) figures.setEnabled(view, true);
}

void FloorViewBase::removeResident(ResidentInfo* resident) {
    auto it = _residentViews.find(resident);
    if (it == _residentViews.end()) return;
    engine::Node* view = it->second;
    // Out of the map before it leaves the view, so setFloorEnable() cannot meet a removed figure.
    _residentViews.erase(it);
    view->removeFromParent();
}

engine::Node* FloorViewBase::getResidentView(ResidentInfo* resident) {
    auto it = _residentViews.find(resident);
    return it == _residentViews.end() ? nullptr : it->second;
}

// The visitor is not entered in _residentViews, so setFloorEnable() does not switch it and
// removeResident() cannot find it.
void FloorViewBase::addVisitor(engine::Node* visitor, bool vip) {
    if (!visitor) return;
    TowerFiguresPort::get().setState(visitor, FigureState::Visitor);
    addChild(visitor, 100);
    visitor->setPosition(residentPlace());
    if (!vip) return;
    if (UserBuildingView* tower = ownTowerView()) {
        if (LightEffectView* effect = LightEffectView::create("VIP_sj")) {
            tower->getAnimationLayer()->addChild(effect);
            effect->setPosition(_floorSize.width, getBaseY());
            effect->show(false);
        }
    }
    GameMusic::getInstance()->playSoundEffect("floor_vip_effect", false, 1.0F);
}

// An earlier search figure is taken off first, so there is one at most. It stays out of
// _residentViews and is therefore not switched with the residents.
void FloorViewBase::onStartFindGame(ResidentInfo* avatar) {
    if (_findGameView) _findGameView->removeFromParent();
    _findGameView = createResidentView(avatar);
    if (!_findGameView) return;
    TowerFigures& figures = TowerFiguresPort::get();
    // The limit is half the window here: from x = 172 in a window 640 wide the range is 320 - 172
    // = 148.
    figures.setWalkWidth(_findGameView,
                         engine::Director::instance().windowSize().width * 0.5F - _findGameView->position().x);
    figures.setState(_findGameView, FigureState::FindGame);
    figures.setEnabled(_findGameView, true);
}

void FloorViewBase::onEndFindGame() {
    if (!_findGameView) return;
    _findGameView->removeFromParent();
    _findGameView = nullptr;
}

void FloorViewBase::nameAfterFloor() {
    // "floor_4": the name under which the host and the tests find a floor; it follows moves.
    setName("floor_" + std::to_string(_floor ? _floor->getNumber() : 0));
}

// Children move with the node, but pool sprites lie in tower coordinates and must be moved one by
// one. A sprite added to this class needs its place here as well as in its add method.
void FloorViewBase::updateFloorViewPos() {
    const float base = getBaseY();
    setPosition(position().x, base);
    nameAfterFloor();
    // A new number needs other glyphs, so the old ones go back before addFloorNum() lays out the
    // text at the new height.
    if (_floorNumShown && _floor && _floor->getNumber() != _floorNumFor) {
        removeFloorNum();
        addFloorNum();
    }
    if (_elevatorBg) _elevatorBg->setPosition(0, base);
    if (_floorBar)
        _floorBar->setPosition(_floorSize.width + _roomsSize.width * -0.016F, base + _floorSize.height * 0.95F);
    if (_floorName)
        _floorName->setPosition(_floorSize.width + _roomsSize.width * 0.02F, base + _floorSize.height * 0.95F);
    if (_unactivated) _unactivated->setPosition(_floorSize.width, base);
}

FloorStaticBgView::~FloorStaticBgView() { FloorStaticBgView::removeFloor(); }

bool FloorStaticBgView::init() {
    if (!FloorViewBase::init()) return false;
    initStaticBg();
    return true;
}

void FloorStaticBgView::initStaticBg() {
    if (_staticBg) return;
    _staticBg = BuildingViewPool::getInstance()->getFloorBatchImg(static_cast<unsigned long>(_floorCfgId));
    if (!_staticBg) return;
    // The view holds its own reference until removeFloor(), so this background stays whether the
    // floor is enabled or not.
    _staticBg->retain();
    _staticBg->setPosition(_floorSize.width, getBaseY());
}

// The background goes before the base call, which may destroy the view on leaving the parent.
void FloorStaticBgView::removeFloor() {
    if (_staticBg) {
        _staticBg->removeFromParent();
        _staticBg->release();
        _staticBg = nullptr;
    }
    FloorViewBase::removeFloor();
}

void FloorStaticBgView::updateFloorViewPos() {
    FloorViewBase::updateFloorViewPos();
    if (_staticBg) _staticBg->setPosition(_floorSize.width, getBaseY());
}

FloorDynamicBgView::~FloorDynamicBgView() { FloorDynamicBgView::removeFloor(); }

void FloorDynamicBgView::setFloorEnable(bool on) {
    setFloorImgEnable(on);
    FloorViewBase::setFloorEnable(on);
}

void FloorDynamicBgView::setFloorImgEnable(bool on) {
    // Keeps a repeated enable from requesting the picture twice and a repeated disable from giving
    // it back twice.
    if (on == _imgEnabled) return;
    _imgEnabled = on;
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    if (!on) {
        if (_floorImg) {
            _floorImg->removeFromParent();
            _floorImg = nullptr;
        }
        pool->disposeFloorImg(static_cast<unsigned long>(_floorCfgId));
        return;
    }
    if (_floorImg) return;
    // The load may complete after this view is gone; the token tells the call-back so.
    std::weak_ptr<bool> alive = _alive;
    // The id is known only when getFloorImg() returns, after the call-back has been built, so both
    // share it through this pointer. The call-back uses it to strike the load off the pending
    // list.
    auto load = std::make_shared<std::uint64_t>();
    *load = pool->getFloorImg(static_cast<unsigned long>(_floorCfgId), [this, alive, load](engine::Texture* texture) {
        if (alive.expired()) return;
        std::erase(_floorImgLoads, *load);
        onFloorImgLoaded(texture);
    });
    _floorImgLoads.push_back(*load);
    // The plain background fills the gap until onFloorImgLoaded() takes it away.
    setFloorNormalBgVisible(true);
}

// Two loads can be pending after a quick off and on, so a further picture is ignored once
// _floorImg is set. The plain background goes in either case, also when no texture came.
void FloorDynamicBgView::onFloorImgLoaded(engine::Texture* texture) {
    if (!_imgEnabled) {
        BuildingViewPool::getInstance()->disposeFloorImg(static_cast<unsigned long>(_floorCfgId));
    } else if (texture && !_floorImg) {
        _floorImg = engine::Sprite::fromTexture(texture);
        if (_floorImg) {
            _floorImg->setAnchor({0, 0});
            addChild(_floorImg, 1);
            // The height is 0 because the picture is a child of this view, while the plain
            // background needs getBaseY().
            _floorImg->setPosition(_floorSize.width, 0);
        }
    }
    setFloorNormalBgVisible(false);
}

void FloorDynamicBgView::setFloorNormalBgVisible(bool visible) {
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    if (visible) {
        if (_normalBg) return;
        _normalBg = pool->getFloorNormalBgImg();
        if (_normalBg) _normalBg->setPosition(_floorSize.width, getBaseY());
    } else if (_normalBg) {
        pool->disposeFloorNormalBgImg(_normalBg);
        _normalBg = nullptr;
    }
}

void FloorDynamicBgView::removeFloor() {
    // Pending loads are unbound first, so that a late picture is not delivered to a floor being
    // taken down.
    for (std::uint64_t load : _floorImgLoads) BuildingViewPool::getInstance()->unbindImageAsync(load);
    _floorImgLoads.clear();
    setFloorImgEnable(false);
    setFloorNormalBgVisible(false);
    FloorViewBase::removeFloor();
}

void FloorDynamicBgView::updateFloorViewPos() {
    FloorViewBase::updateFloorViewPos();
    if (_floorImg) _floorImg->setPosition(_floorSize.width, 0);
    if (_normalBg) _normalBg->setPosition(_floorSize.width, getBaseY());
}
