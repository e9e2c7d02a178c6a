/*
 * Draws the two ends of the tower and the lights that follow a moved floor. The roof turns
 * building and gold notices into a style, a price and a hint, while the basement picks its picture
 * and armature by one open flag and turns a short touch into a controller call. The light manager
 * keeps a growing list of lights and reuses them at each floor move. The current building is read
 * afresh from TowerModel whenever a notice arrives, and layout nodes may be absent, so results are
 * checked before use.
 */
#include "tower/views/RoofBasementViews.h"

#include <cstdio>

#include "engine/Director.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/FloorViewBase.h"
#include "tower/views/PlayerWatch.h"

namespace {

constexpr int kHintTag = 100;
// A share of the window's width, so the strip grows with the screen: a width of 640 gives about
// 253.
constexpr float kBounceShare = 0.3953F;
// The distance a finger may travel between press and release for the touch to count as a tap.
constexpr float kTapSlop = 5.0F;

// The rectangle inside the basement picture that stands for the basement, in the view's space.
engine::Rect areaRect() {
    // Both values scale with the width alone. At a width of 1000 the rectangle starts at y = -900
    // and is 510 high, so it ends at -390, wholly below the view's origin.
    const float width = engine::Director::instance().windowSize().width;
    return {{0, -0.9F * width}, {width, 0.51F * width}};
}

// Takes a null root, so callers only have to test the result.
engine::Node* nodeIn(engine::Node* root, const char* name) { return root ? engine::findByName(root, name) : nullptr; }

}  // namespace

// Built on the first call and shared by all roofs. It must keep at least one entry, because
// upgrade() falls back on the first.
const std::map<int, std::string>& RoofView::roofStyles() {
    static const std::map<int, std::string> styles = {{0, "roof_1"}};
    return styles;
}

// The observer's callback holds this view's pointer, so it has to be removed before the view is
// gone.
RoofView::~RoofView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool RoofView::init() {
    if (!engine::Node::init()) return false;
    if (engine::Node* layout = engine::ui::LayoutLoader::load("roof.csb")) {
        addChild(layout);
        // Stays null when the layout can't be loaded. The roof is still created then, and the
        // methods that look for nodes find none.
        _root = layout->childByName("root");
    }
    BuildingInfo* building = TowerModel::building;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_RoughAdded)
        ->addObserver(
            BuildingStatus_RoughAdded,
            [this](const BuildingStatus&, BuildingInfo*, const BuildingEvent&) { onUpdateRoof(); }, this, building,
            PRIORITY_NORMAL);
    // The observers report later changes only, so the state that already holds is drawn by hand
    // once.
    onUpdateRoof();
    PlayerWatchPort::get().observeGold(this, [this] { onUpdateGold(); });
    onUpdateGold();
    // Without a building onUpdateRoof() returned before choosing a style; the level is then still
    // -1, and this call hides every style in the map.
    initBg();
    return true;
}

void RoofView::onUpdateRoof() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return;
    upgrade(building->getRoofId());
    // With a next floor the hint is left alone here, since onUpdateGold() decides on it. Without
    // one the price drops to zero and the hint goes.
    if (BuildNewFloorCfg* next = building->getNextFloorPrice()) {
        _price = next->gold;
    } else {
        _price = 0;
        if (engine::Node* points = nodeIn(_root, "point_container")) points->removeAllChildren();
    }
    updateTxt();
}

void RoofView::onUpdateGold() {
    BuildingInfo* building = TowerModel::building;
    // The building decides whether the floor can be bought. When it can't, all children of the
    // container go, so nothing but the hint should be kept there.
    if (building && building->getIsAbleToBuildFloor()) {
        showAnimation();
    } else if (engine::Node* points = nodeIn(_root, "point_container")) {
        points->removeAllChildren();
    }
}

void RoofView::showAnimation() {
    engine::Node* points = nodeIn(_root, "point_container");
    // Gold notices can come many times while the floor is affordable; the tag keeps it to one
    // hint.
    if (!points || points->childByTag(kHintTag)) return;
    if (LightEffectView* hint = LightEffectView::create("newfloor_hint")) {
        points->addChild(hint, kHintTag, kHintTag);
        hint->show(true);
    }
}

void RoofView::upgrade(int level) {
    // A roof id without a style of its own (a save's) shows the first style rather than no roof.
    if (!roofStyles().count(level)) level = roofStyles().begin()->first;
    // Repeated building notices end here when the style is unchanged. With style 0 alone, id 7
    // becomes 0: the first call passes because the level is still -1, the next one returns.
    if (level == _roofLevel) return;
    // Stored before the redraw, because initBg() compares each style with it.
    _roofLevel = level;
    initBg();
}

void RoofView::initBg() {
    if (!_root) return;
    for (auto& [level, name] : roofStyles()) {
        engine::Node* style = nodeIn(_root, name.c_str());
        if (!style) continue;
        const bool current = level == _roofLevel;
        style->setVisible(current);
        if (!current) continue;
        _currentRoof = style;
        // The view takes its size from the visible style's container; a style without one leaves
        // the former size.
        if (engine::Node* container = style->childByName("container")) setContentSize(container->contentSize());
    }
}

void RoofView::updateTxt() {
    auto* gold = dynamic_cast<engine::ui::Text*>(nodeIn(_root, "txt_gold"));
    if (!gold) return;
    gold->setText(Utils::currencySplit(static_cast<long>(_price), "kmb"));
    engine::Node* coin = nodeIn(_root, "container_coin");
    engine::Node* icon = nodeIn(_root, "ico_coin");
    // Moves the coin row left by half the joint width of icon and text. An icon of 40 and a text
    // of 100 at scale 0.8 give -0.5 * (40 + 80) = -60. The text must be set first, as its new
    // width is read here.
    if (coin && icon)
        coin->setPosition(-0.5F * (icon->contentSize().width + gold->contentSize().width * gold->scaleX()),
                          coin->position().y);
}

void RoofView::onClick() {
    if (Controllers::building) Controllers::building->clickRoof();
}

bool BasementView::init() {
    if (!engine::Node::init()) return false;
    const bool visiting = PlayerWatchPort::get().isVisiting();
    // Decided before anything is drawn, since the picture, the armature and the touches all depend
    // on it. A visitor gets the closed basement whatever the building's id says.
    _open = TowerModel::building && TowerModel::building->getBasementId() != 0 && !visiting;
    if (_open) {
        initArmature();
        if (_armature) _armature->play("kuangjing2", -1, 1);
    }
    initBg();
    const engine::Rect place = areaRect();
    // An empty node that covers the basement's rectangle and can be found by name. Its anchor is
    // the lower left corner, so the rectangle's origin serves directly as its position.
    engine::Node* area = engine::Node::create();
    area->setContentSize(place.size);
    area->setAnchor({0, 0});
    area->setPosition(place.origin);
    addChild(area, 0, "basement");
    return true;
}

float BasementView::getBounceHeight() const { return kBounceShare * engine::Director::instance().windowSize().width; }

void BasementView::initBg() {
    // May run again after the basement opens, so the old picture goes first. The pointer is
    // cleared too, or a failed create would leave it on a removed sprite.
    if (_background) {
        _background->removeFromParent();
        _background = nullptr;
    }
    char name[64] = {0};
    std::snprintf(name, sizeof name, "floors/basement_%d.png", _open ? 1 : 0);
    _background = engine::Sprite::create(name);
    if (!_background) return;
    addChild(_background);
    // Anchored at its top left corner, the picture hangs down from the view's origin.
    _background->setAnchor({0, 1});
    _background->setPosition(0, 0);
    const engine::Size size = _background->contentSize();
    // The view is lower than its picture by the bounce strip: at a window width of 640, a picture
    // 600 high gives a view of about 347.
    setContentSize(size.width, size.height - getBounceHeight());
}

void BasementView::initArmature() {
    // One armature serves the view's whole life. After a failed create the pointer is still null,
    // so the next call tries again.
    if (_armature) return;
    engine::Armatures::loadFiles("light_effect/basement.png", "light_effect/basement.plist",
                                 "light_effect/basement.xml");
    _armature = engine::Armature::create("basement");
    if (!_armature) return;
    _armature->setMovementHandler(
        [this](engine::Armature* a, engine::MovementEvent e, const std::string& m) { onArmatureEvent(a, e, m); });
    // Centred on the basement's area: at the view's origin it would stand over floor 1 and take
    // its taps.
    const engine::Rect place = areaRect();
    // Read before the armature is moved. The position is the distance between the two centres: a
    // place from 0 to 1000 and a box from -100 to 300 give (1000 - 200) / 2 = 400, and the box
    // then spans 300 to 700.
    const engine::Rect box = _armature->boundingBox();
    _armature->setPosition((place.minX() + place.maxX() - box.minX() - box.maxX()) / 2,
                           (place.minY() + place.maxY() - box.minY() - box.maxY()) / 2);
    addChild(_armature, 100);
}

// Starts the opening movement; onArmatureEvent() takes over when it completes. setActive(true) has
// to come before that, because the picture is chosen by the flag at that moment.
void BasementView::showActiveAnimation() {
    initArmature();
    if (_armature) _armature->play("kuangjing", -1, 0);
}

void BasementView::onArmatureEvent(engine::Armature*, engine::MovementEvent type, const std::string& movement) {
    // The follow-up movement reports to this handler too, and without the name check its
    // completion would redraw the picture and restart it.
    if (type != engine::MovementEvent::Complete || movement != "kuangjing") return;
    initBg();
    initArmature();
    if (_armature) _armature->play("kuangjing2", -1, 1);
}

bool BasementView::onTouchBegan(const engine::Touch& touch) {
    engine::Node* host = parent();
    const engine::Vec2 p = host ? host->toLocal(touch.location) : touch.location;
    const engine::Size size = _background ? _background->contentSize() : engine::Size{};
    // A closed basement refuses the touch wherever it lands. The answer is kept, because
    // onTouchEnded() acts only on a touch accepted here.
    _touchInside = _open && p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
    return _touchInside;
}

void BasementView::onTouchEnded(const engine::Touch& touch) {
    if (!_touchInside) return;
    // Cleared at once, so one accepted touch gives one click at most.
    _touchInside = false;
    engine::Node* host = parent();
    const engine::Vec2 p = host ? host->toLocal(touch.location) : touch.location;
    const float dx = touch.location.x - touch.start.x;
    const float dy = touch.location.y - touch.start.y;
    const engine::Size size = contentSize();
    // Compares squares to spare the root: a move of (3, 3) gives 18 and is a tap, while (3, 4)
    // gives 25 and is not.
    if (dx * dx + dy * dy < kTapSlop * kTapSlop && p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height)
        if (Controllers::building) Controllers::building->clickBasement();
}

SwapFloorAnimationMgr* SwapFloorAnimationMgr::create(FloorInfoBase* floor) {
    return engine::create<SwapFloorAnimationMgr>(floor);
}

SwapFloorAnimationMgr::~SwapFloorAnimationMgr() {
    for (SwapFloorLightView* light : _lights) {
        // Taken off the layer while this object's reference still keeps the light alive; only then
        // is that reference given up.
        light->removeFromParent();
        light->release();
    }
    NotificationManager::getInstance()->removeObserverAll(this);
}

// Only registers for floor moves. No light exists until the first move or a direct call of
// updateAnimation().
bool SwapFloorAnimationMgr::init() {
    if (!_floor) return false;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_FloorMoved)
        ->addObserver(
            BuildingStatus_FloorMoved,
            [this](const BuildingStatus&, BuildingInfo*, const BuildingEvent&) { onSwapFloor(); }, this,
            TowerModel::building, PRIORITY_NORMAL);
    return true;
}

void SwapFloorAnimationMgr::onSwapFloor() { updateAnimation(); }

void SwapFloorAnimationMgr::updateAnimation() {
    BuildingInfo* building = TowerModel::building;
    UserBuildingView* tower = FloorViewBase::ownTowerView();
    if (!building || !tower) return;
    const std::vector<FloorInfoBase*> list = building->getNeighbourCooperateInfo(_floor);
    const float floorWidth = BuildingViewPool::getInstance()->getFloorSize().width;
    // The list of lights only grows. After a group of three, a group of two uses the first two and
    // leaves the third hidden.
    while (_lights.size() < list.size()) {
        SwapFloorLightView* light = SwapFloorLightView::create();
        if (!light) return;
        // An own reference keeps the stored pointer valid even if the layer drops the light.
        light->retain();
        light->setPosition(floorWidth, 0);
        tower->getAnimationLayer()->addChild(light);
        _lights.push_back(light);
    }
    for (SwapFloorLightView* light : _lights) light->setVisible(false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        FloorInfoBase* floor = list[i];
        SwapFloorLightView* light = _lights[i];
        light->setVisible(true);
        // The x set at creation stays and only the height follows the floor: with floors 200 high,
        // floor 4 stands at 600 and floor 1 at 0.
        light->setPosition(light->position().x, tower->getFloorHeight() * static_cast<float>(floor->getNumber() - 1));
        const bool shop = floor->getFloorType() == FloorType_Shop;
        // A list of one gets the plain light even for a shop; in a larger group the shops get the
        // gold one.
        light->showAction(list.size() == 1 ? SWAP_LIGHT_SHOW : (shop ? SWAP_LIGHT_GOLD : SWAP_LIGHT_SHOW));
        // The floor type checked above is what makes this cast valid.
        if (shop) light->setAddVal(static_cast<ShopInfo*>(floor)->getCooperateShopAddition());
    }
}
