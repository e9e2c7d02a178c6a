/*
 * Shows the tower as a stack of equally high floor views in a vertical scroll view, for the
 * player's own tower and a visited one. Children hang in one floor container, so a floor's place
 * follows from its number, and the number of a tapped floor from the height of the tap. Each frame
 * the scroll offset is turned into a range of floor numbers, and views are switched on and off as
 * they enter or leave it. Model events replace, add or swap views in the number map. The container
 * must exist before the batches, roof, basement and elevator, and floors come last.
 */
#include "tower/views/BuildingView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ui/Widgets.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/ElevatorView.h"
#include "tower/views/FloorShopView.h"
#include "tower/views/FloorViews.h"
#include "tower/views/RoofBasementViews.h"
#include "tower/views/FriendFloorTaps.h"

namespace {

constexpr float kEpsilon = 1.1920929e-07F;
// A touch counts as a tap while start and end are less than this apart; at exactly 15 it is
// already a drag.
constexpr float kTapSlop = 15.0F;
constexpr int kBasementOpeningTag = 0x6261;

float distance(engine::Vec2 a, engine::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

bool BuildingScrollView::init() {
    if (!engine::ui::ScrollView::init()) return false;
    setScrollBar(false);
    return true;
}

// Grows the inner container to at least the view's size and sets it to the low end of its range:
// with a view of 1000 and an inner height of 3000, y becomes -2000.
void BuildingScrollView::onSizeChanged() {
    const engine::Size view = contentSize();
    top_ = view.height * 0.75F;
    right_ = view.width;
    const engine::Size inner = innerSize();
    setInnerSize({std::max(inner.width, view.width), std::max(inner.height, view.height)});
    engine::Node* container = this->inner();
    container->setPosition(container->position().x, view.height - innerSize().height);
}

// Negative values are raised to 0, so the boundary can open the bottom but never push it inwards.
void BuildingScrollView::setbounceBottomBoundary(float y) { bottom_ = std::max(y, 0.0F); }

// Container y runs from view height minus inner height up to 0. With a view of 1000 and an inner
// height of 3000, a height of 500 gives -500, 2500 is held at -2000 and -100 at 0. The min and max
// keep the bounds in order for an inner container shorter than the view, since std::clamp needs
// low <= high.
float BuildingScrollView::clampedTarget(float y) const {
    const float span = contentSize().height - innerSize().height;
    return std::clamp(-y, std::min(span, 0.0F), std::max(span, 0.0F));
}

void BuildingScrollView::moveToY(float y, float seconds, bool attenuated) {
    startAutoScroll({inner()->position().x, clampedTarget(y)}, seconds, attenuated);
}

void BuildingScrollView::jumpToY(float y) { inner()->setPosition(inner()->position().x, clampedTarget(y)); }

// The observers registered by the derived classes capture this, so they have to go before the view
// does.
BuildingViewBase::~BuildingViewBase() { NotificationManager::getInstance()->removeObserverAll(this); }

bool BuildingViewBase::init() {
    if (!engine::Node::init()) return false;
    setName(kName);
    _windowSize = engine::Director::instance().windowSize();
    _halfWindowHeight = _windowSize.height * 0.5F;
    const engine::Size floorSize = BuildingViewPool::getInstance()->getFloorSize();
    _floorHeight = floorSize.height;
    _shaftWidth = floorSize.width;
    // Floors to show on either side of the middle one, rounded up: a window of 1000 with floors of
    // 150 gives ceil(3.33) = 4, so up to 9 floors are on. A zero floor height gives 0 here and
    // makes checkFloorScroll return at once.
    _halfSpan = _floorHeight > 0 ? static_cast<int>(std::ceil(_windowSize.height / _floorHeight * 0.5F)) : 0;
    // Has to come first: the steps after it add their nodes to the scroll view and floor container
    // made here.
    initContainer();
    initAllBatchNode();
    initRoof();
    initBasement();
    initElevator();
    enableUpdate();
    return true;
}

// Scrolling is polled rather than reported, so drags, inertia and running actions are all caught
// in the same way.
void BuildingViewBase::update(float) { checkFloorScroll(false); }

void BuildingViewBase::initContainer() {
    _scrollView = BuildingScrollView::create();
    _scrollView->setDirection(engine::ui::ScrollView::Direction::Vertical);
    _scrollView->setTouchEnabled(true);
    _scrollView->setBounce(true);
    _scrollView->setInertia(true);
    _scrollView->setContentSize(_windowSize);
    _scrollView->setInnerSize(_windowSize);
    _scrollView->setPosition(0, 0);
    _scrollView->setPosition(0, 100);
    _scrollView->setClipping(false);
    addChild(_scrollView, 1, 1);
    _lastInnerY = _scrollView->inner()->position().y;

    // Within the container the z orders are 20 and 25 for the lower batches, 30 for floors, 40 for
    // the elevator, 50 for the top batch, then 60, 65 and 70 for the animation, element and top
    // layers. Something new has to pick its number to fit between these.
    _floorContainer = engine::Node::create();
    _scrollView->addChild(_floorContainer, 3);
    _elementLayer = engine::Node::create();
    _floorContainer->addChild(_elementLayer, 65, 65);
    _topNode = engine::Node::create();
    _floorContainer->addChild(_topNode, 70, 70);
    _animationLayer = engine::Node::create();
    _animationLayer->setContentSize(_windowSize);
    _floorContainer->addChild(_animationLayer, 60, 60);

    engine::TouchListener* listener = engine::TouchListener::create();
    // Touches are not swallowed, so that the scroll view can still be dragged by a touch that
    // begins on a floor.
    listener->setSwallow(false);
    listener->onBegan = [this](const engine::Touch& t) { return onFloorTouchBegan(t); };
    listener->onMoved = [this](const engine::Touch& t) { onFloorTouchMoved(t); };
    listener->onEnded = [this](const engine::Touch& t) { onFloorTouchEnded(t); };
    engine::EventDispatcher::instance().add(listener, _animationLayer);
}

void BuildingViewBase::initAllBatchNode() {
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    const std::pair<engine::SpriteBatch*, int> batches[] = {
        {pool->getBottomBatchNode(), 20}, {pool->getFloorNumBatchNode(), 25}, {pool->getTopBatchNode(), 50}};
    for (auto [batch, z] : batches) {
        if (!batch) continue;
        // The pool's batches outlive a scene; a new tower view takes them over.
        if (batch->parent()) batch->removeFromParent(false);
        _floorContainer->addChild(batch, z);
        batch->setPosition(0, 0);
    }
}

void BuildingViewBase::initRoof() {
    _roofView = RoofView::create();
    // Roof, basement and elevator may each fail to be created; their pointers then stay null, and
    // the height getters count them as 0.
    if (_roofView) _scrollView->addChild(_roofView, 2);
}

void BuildingViewBase::initBasement() {
    _basementView = BasementView::create();
    if (_basementView) _scrollView->addChild(_basementView, 4, 4);
}

void BuildingViewBase::initElevator() {
    _elevatorView = ElevatorView::create();
    if (!_elevatorView) return;
    _floorContainer->addChild(_elevatorView, 40);
    _elevatorView->setPosition(_shaftWidth * 0.5F, _elevatorView->position().y);
}

// The view comes from a plain new, so the caller holds its first reference and must release or
// autorelease it, as addFloor does.
FloorViewBase* BuildingViewBase::createFloorView(FloorInfoBase* floor) {
    if (!floor) return nullptr;
    switch (floor->getFloorType()) {
    case FloorType_Shop: return new FloorShopView(floor);
    case FloorType_House: return new FloorHouseView(floor);
    case FloorType_Rough: return new FloorRoughView(floor);
    case FloorType_Decorating: return new FloorDecoratingView(floor);
    case FloorType_Warehouse: return new FloorWarehouseView(floor);
    case FloorType_VIPRoom: return new FloorHallView(floor);
    default: return nullptr;
    }
}

// Adds a view under the floor's number; the first view under a number wins. Floors of an unknown
// kind, or whose view fails to initialise, are left out silently. Pass refresh as false when
// adding many floors, and resize once afterwards.
void BuildingViewBase::addFloor(FloorInfoBase* floor, bool refresh) {
    FloorViewBase* view = createFloorView(floor);
    if (!view) return;
    if (!view->init()) {
        view->release();
        return;
    }
    // Gives up the reference from new. Once added, the view is kept alive by the container, and
    // the pointer in _floorViews is only borrowed.
    view->autorelease();
    if (!_floorViews.count(floor->getNumber())) {
        // Hidden until the visibility check enables it: a floor off screen draws nothing.
        view->setVisible(false);
        _floorContainer->addChild(view, 30);
        _floorViews[floor->getNumber()] = view;
        _viewsByNumberStale = true;
    } else {
        // A view already stands there: this one never joins the tower.
        view->removeFloor();
    }
    // The forced check is needed because the new view is still hidden and its number may lie in a
    // range that has not changed.
    if (refresh) {
        updateScrollViewSize();
        checkFloorScroll(true);
    }
}

// The entry leaves the map before the view is taken down, so no lookup can return a dying view.
// The floors above keep their numbers and places.
void BuildingViewBase::removeFloor(int number) {
    auto it = _floorViews.find(number);
    if (it == _floorViews.end()) return;
    FloorViewBase* view = it->second;
    _floorViews.erase(it);
    _viewsByNumberStale = true;
    view->removeFloor();
    updateScrollViewSize();
}

// Unlike removeFloor this leaves the scroll size and the shown range as they were; an unforced
// check that finds the same last floor will not enable views added afterwards.
void BuildingViewBase::removeAllFloors() {
    // The views die as they leave the container; the map must not keep them.
    std::map<int, FloorViewBase*> views;
    views.swap(_floorViews);
    _viewsByNumberStale = true;
    for (auto& [number, view] : views) view->removeFloor();
}

// Stays 0 until the basement is active, so the scroll targets and floor numbers computed from it
// are right both before and after the opening.
float BuildingViewBase::getBasementHeight() const {
    return _basementView && _basementView->isActive() ? _basementView->contentSize().height : 0.0F;
}

float BuildingViewBase::getRoofHeight() const { return _roofView ? _roofView->contentSize().height : 0.0F; }

// Floors and roof without the basement; the scroll size adds the basement itself.
float BuildingViewBase::getBuildingTotalHeight() const {
    return _floorHeight * static_cast<float>(_floorViews.size()) + getRoofHeight();
}

float BuildingViewBase::getElevatorPosY() const { return _elevatorView ? _elevatorView->position().y : 0.0F; }

engine::Node* BuildingViewBase::getScrollInnerContainer() const { return _scrollView ? _scrollView->inner() : nullptr; }

// Fits the scroll range to floors, roof and basement, but never below the window. Ten floors of
// 150, a roof of 300 and an open basement of 400 give 2200, with the roof at 1900. The roof is
// placed from the total, not the enlarged size, so on a short tower it still sits on the top
// floor.
void BuildingViewBase::updateScrollViewSize() {
    engine::Node* inner = _scrollView->inner();
    // Kept across the resize and written back at the end, so the visible floors do not jump.
    const float y = inner->position().y;
    const float total = _floorHeight * static_cast<float>(_floorViews.size()) + getRoofHeight() + getBasementHeight();
    engine::Size size = _windowSize;
    if (total > size.height) size.height = total;
    _scrollView->setInnerSize(size);
    _animationLayer->setContentSize(size);
    if (_roofView) _roofView->setPosition(_roofView->position().x, total - getRoofHeight());
    inner->setPosition(inner->position().x, y);
}

// Works out which floors are near the middle of the window and switches only those that changed.
// With a window of 1000, floors of 150, no basement and y at -2000, the middle floor is ceil(2500
// / 150) = 17, and a half span of 4 shows 13 to 21. Numbers below or above the tower find no view
// and are skipped.
void BuildingViewBase::checkFloorScroll(bool force) {
    if (_floorHeight <= 0) return;
    const float y = _scrollView->inner()->position().y;
    if (!force) {
        // Above 0 the tower is pulled past its bottom end, where the range is left alone.
        if (y > 0) return;
        // Returns before _lastInnerY is updated, so a slow drift adds up until it reaches one
        // unit. A _lastShown of 0 means no range has been set yet, and the check goes on even
        // without movement.
        if (std::fabs(y - _lastInnerY) < 1 && _lastShown != 0) return;
    }
    _lastInnerY = y;
    const float b = getBasementHeight();
    const int middle = static_cast<int>(std::ceil((_halfWindowHeight - (y + b)) / _floorHeight));
    const int first = middle - _halfSpan;
    const int last = middle + _halfSpan;
    // The range always has the same width, so an equal last floor means an equal first one. A
    // forced check goes on because the views behind the numbers may be new.
    if (last == _lastShown && !force) return;
    // Only the previous range is searched for views to switch off; floors in both ranges are left
    // untouched.
    for (int n = _firstShown; n <= _lastShown; ++n) {
        if (n >= first && n <= last) continue;
        FloorViewBase* view = scrollFloorView(n);
        if (view && view->isFloorEnable()) {
            view->setFloorEnable(false);
            view->setVisible(false);
        }
    }
    for (int n = first; n <= last; ++n) {
        FloorViewBase* view = scrollFloorView(n);
        if (view && !view->isFloorEnable()) {
            view->setFloorEnable(true);
            view->setVisible(true);
        }
    }
    _firstShown = first;
    _lastShown = last;
}

// Answers from an array indexed by floor number, rebuilt on the first call after a map change.
// Every change to _floorViews must therefore set _viewsByNumberStale, or this would return views
// that are gone.
FloorViewBase* BuildingViewBase::scrollFloorView(int number) {
    if (_viewsByNumberStale) {
        _viewsByNumber.clear();
        // Numbers run from 1 up; a map with others, or far larger ones, is looked up as it is.
        const bool dense = _floorViews.empty() ||
                           (_floorViews.begin()->first >= 0 &&
                            static_cast<std::size_t>(_floorViews.rbegin()->first) <= 2 * _floorViews.size() + 64);
        // With 100 floors the highest number may be up to 264; beyond that the array would be
        // mostly gaps. The stale flag stays set here, so the next call judges the map again.
        if (!dense) return getFloorViewWithFloorNum(number);
        _viewsByNumberStale = false;
        if (!_floorViews.empty())
            _viewsByNumber.assign(static_cast<std::size_t>(_floorViews.rbegin()->first) + 1, nullptr);
        for (auto& [n, view] : _floorViews) _viewsByNumber[static_cast<std::size_t>(n)] = view;
    }
    return number >= 0 && static_cast<std::size_t>(number) < _viewsByNumber.size()
               ? _viewsByNumber[static_cast<std::size_t>(number)]
               : nullptr;
}

FloorViewBase* BuildingViewBase::getFloorViewWithFloorNum(int number) const {
    auto it = _floorViews.find(number);
    return it == _floorViews.end() ? nullptr : it->second;
}

// Walks the tower from the lowest number up, so of several floors with the same id the lowest is
// found.
FloorViewBase* BuildingViewBase::getFloorViewWithFloorId(int cfgId) const {
    for (auto& [number, view] : _floorViews)
        if (view->getFloorCfgId() == static_cast<std::uint64_t>(cfgId)) return view;
    return nullptr;
}

// Leaves the shown range alone: a floor switched off inside it comes back when the range shifts or
// a check is forced, and one switched on outside it stays on until the range has reached and
// passed it.
void BuildingViewBase::setFloorEnable(int number, bool enable) {
    FloorViewBase* view = getFloorViewWithFloorNum(number);
    if (!view || view->isFloorEnable() == enable) return;
    view->setFloorEnable(enable);
    view->setVisible(enable);
}

void BuildingViewBase::scrollToBottom() { _scrollView->jumpToBottom(); }

void BuildingViewBase::moveToRoof() { _scrollView->scrollToTop(0.1F, false); }

// The height that must lie at the lower edge for the floor's middle to be at half the window.
// Floor 10 of 150, a basement of 400 and a window of 1000 give 1350 + 400 - 500 + 75 = 1325. Low
// floors can give a negative height, which clampedTarget brings back to the bottom.
float BuildingViewBase::centreTarget(int number) const {
    return _floorHeight * static_cast<float>(number - 1) + getBasementHeight() - _windowSize.height * 0.5F +
           _floorHeight * 0.5F;
}

// Speed is in units per second and must be above 0.
void BuildingViewBase::moveToTarget(float target, float speed) {
    engine::Node* inner = _scrollView->inner();
    const float d = -target - inner->position().y;
    // A far target is approached by a jump to one window height short of it, on the side the
    // scroll comes from. With a window of 1000, y at 0 and a target of 5000, y jumps to -4000 and
    // the last 1000 take 0.125 s at speed 8000.
    if (std::fabs(d) > _windowSize.height)
        inner->setPosition(inner->position().x, d > 0 ? -target - _windowSize.height : _windowSize.height - target);
    const float left = std::fabs(-target - inner->position().y);
    // Skips the scroll when the container is already there, which would otherwise last no time.
    if (left > kEpsilon) _scrollView->moveToY(target, left / speed, false);
}

void BuildingViewBase::floorMoveToCenter(int number, bool animated) {
    if (animated) moveToTarget(centreTarget(number), 8000);
    else _scrollView->jumpToY(centreTarget(number));
}

void BuildingViewBase::floorSlowMoveToCenter(int number) { moveToTarget(centreTarget(number), 800); }

// Brings the floor's lower edge to the lower edge of the scroll view.
void BuildingViewBase::floorMoveToBottom(int number) {
    moveToTarget(_floorHeight * static_cast<float>(number - 1) + getBasementHeight(), 8000);
}

// Stops one floor lower than floorMoveToBottom, so the floor beneath stays in view: floor 10 of
// 150 without a basement gives 1200, where floor 9 begins.
void BuildingViewBase::floorMoveTodo(int number) {
    moveToTarget(_floorHeight * static_cast<float>(number - 2) + getBasementHeight(), 8000);
}

// Takes the container's own y, which is the negative of a target height.
void BuildingViewBase::scrollViewToY(float y, float speed) { moveToTarget(-y, speed); }

// Lifts the floors by the basement's height and lowers the inner container by the same amount, so
// a tower standing at its bottom does not appear to move. With a height of 400, floor 1 begins at
// 400 in the container, which itself stands at -400.
void BuildingViewBase::openBasementGeometry() {
    if (!_basementView) return;
    const float h = _basementView->contentSize().height;
    _floorContainer->setPosition(_floorContainer->position().x, h);
    _basementView->setPosition(_basementView->position().x, h);
    // Must precede the resize, since getBasementHeight counts only an active basement.
    _basementView->setActive(true);
    updateScrollViewSize();
    engine::Node* inner = _scrollView->inner();
    inner->setPosition(inner->position().x, -h);
    _scrollView->setbounceBottomBoundary(_basementView->getBounceHeight());
}

// Without animation the basement opens at once and the delay is not used. Otherwise, with a delay
// of 3.5 s, it opens at 3.5, scrolls into view from 3.6 to 6.6, gives touch back then and plays
// its own animation at 8.6.
void BuildingViewBase::activateBasement(bool animated, float delay) {
    if (!animated) {
        openBasementGeometry();
        return;
    }
    using namespace engine::action;
    // Keeps a drag from working against the scripted scroll. The sequence turns touch on again, so
    // one that is stopped early depends on its replacement to do so.
    _scrollView->setTouchEnabled(false);
    // One opening at a time: the tutorial's opening at once replaces the new basement's own one
    // still waiting, which would otherwise open it again later, throwing the tower back below the
    // basement and scrolling it in a second time.
    engine::stopActionsByTag(this, kBasementOpeningTag);
    engine::Action* opening =
        sequence({engine::action::delay(delay), call([this] { openBasementGeometry(); }), engine::action::delay(0.1F),
                  call([this] {
                      engine::Node* inner = _scrollView->inner();
                      // Runs on the inner container, not within the sequence, so the delay of 3.0
                      // after it has to match this duration.
                      engine::runAction(inner, moveTo(3.0F, {inner->position().x, 0}));
                  }),
                  engine::action::delay(3.0F), call([this] { _scrollView->setTouchEnabled(true); }),
                  engine::action::delay(2.0F), call([this] {
                      if (_basementView) _basementView->showActiveAnimation();
                  })});
    opening->setTag(kBasementOpeningTag);
    engine::runAction(this, opening);
}

bool BuildingViewBase::onFloorTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 local = _animationLayer->toLocal(touch.location);
    const engine::Size size = _animationLayer->contentSize();
    // The animation layer starts at floor 1's lower edge, so touches below it are offered to the
    // basement.
    if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height) return true;
    return _basementView ? _basementView->onTouchBegan(touch) : false;
}

void BuildingViewBase::onFloorTouchEnded(const engine::Touch& touch) {
    if (!(distance(touch.start, touch.location) < kTapSlop)) return;
    const engine::Vec2 local = _animationLayer->toLocal(touch.location);
    // Rounding up turns a height into a floor number: with floors of 150, a tap at 310 gives 3,
    // while exactly 300 still belongs to 2. Heights of 0 and below give less than 1 and go to the
    // basement.
    const int n = static_cast<int>(std::ceil(local.y / _floorHeight));
    if (n >= 1) floorClick(n, touch.location);
    else if (_basementView) _basementView->onTouchEnded(touch);
}

UserBuildingView::~UserBuildingView() {
    if (_swapMgr) _swapMgr->release();
    // The buttons belong to the animation layer; the map only borrowed them.
    _fastBtns.clear();
}

bool UserBuildingView::init() {
    if (!BuildingViewBase::init()) return false;
    BuildingInfo* building = TowerModel::building;
    // Fetched once with one code and then used to register all six.
    auto* impl = NotificationManager::getInstance()->getImpl(BuildingStatus_RoughCreated);
    auto observe =
        [&](BuildingStatus code, void (UserBuildingView::*handler)(const BuildingStatus&, const BuildingEvent&)) {
        // The stored callback outlives init, so it copies this and the handler; the outer lambda
        // may capture by reference because it is only called here.
        impl->addObserver(
            code,
            [this, handler](const BuildingStatus& s, BuildingInfo*, const BuildingEvent& event) {
            (this->*handler)(s, event);
            },
            this, building, PRIORITY_NORMAL);
    };
    observe(BuildingStatus_RoughCreated, &UserBuildingView::onBuildFloor);
    observe(BuildingStatus_Redecorated, &UserBuildingView::onChangeFloor);
    observe(BuildingStatus_DecorateStarted, &UserBuildingView::onChangeFloor);
    observe(BuildingStatus_DecorateFinished, &UserBuildingView::onChangeFloor);
    observe(BuildingStatus_FloorMoved, &UserBuildingView::onSwapFloor);
    observe(BuildingStatus_BasementActivated, &UserBuildingView::onActivateBasement);
    return true;
}

void UserBuildingView::initFloor() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return;
    // Added without refresh, so the size is computed once for the whole tower; the views stay
    // hidden until the next visibility check.
    for (FloorInfoBase* floor : building->getFloorList()) addFloor(floor, false);
    scrollToBottom();
    engine::Node* inner = _scrollView->inner();
    const float y = inner->position().y;
    updateScrollViewSize();
    inner->setPosition(inner->position().x, y);
    if (building->getBasementId() != 0) activateBasement(false, 3.5F);
}

// While fast-decorate buttons are up, a tap only takes them away. Above the top floor it goes to
// the roof, unless a new floor's effect is running. A floor view gets the first say, and the
// controller is asked only if the view returns false. A counted floor that has no view yet ignores
// the tap.
void UserBuildingView::floorClick(int number, engine::Vec2) {
    if (removeFastDecorateBtn()) return;
    BuildingInfo* building = TowerModel::building;
    const int top = building ? building->getFloorCount() : static_cast<int>(_floorViews.size());
    if (number > top) {
        if (!_newFloorAnimating && _roofView) _roofView->onClick();
        return;
    }
    FloorViewBase* view = getFloorViewWithFloorNum(number);
    if (view && !view->onFloorClick() && Controllers::building)
        Controllers::building->clickFloor(view->getFloor(), nullptr);
}

void UserBuildingView::onBuildFloor(const BuildingStatus&, const BuildingEvent& event) {
    FloorInfoBase* floor = event.floor;
    if (!floor) return;
    // The uid is kept instead of the pointer, because the floor may be replaced or gone when the
    // effect ends.
    _pendingFloors.push_back(floor->getUid());
    showBuildFloorAniamtion(floor->getUid(), floor->getNumber());
}

void UserBuildingView::showBuildFloorAniamtion(int uid, int number) {
    _newFloorAnimating = true;
    if (LightEffectView* effect = LightEffectView::create("newfloor")) {
        _animationLayer->addChild(effect);
        effect->setPosition(_windowSize.width * 0.5F, _floorHeight * static_cast<float>(number - 1));
        effect->show(false);
    }
    GameMusic::getInstance()->playSoundEffect("newfloor", false, 1.0F);
    // The uid in the key gives floors built within the same 2.8 s separate timers.
    const std::string key = std::string(kNewFloorKey) + "#" + std::to_string(uid);
    scheduleOnce(
        [this, uid](float) {
        engine::Node* inner = _scrollView->inner();
        const float y = inner->position().y;
        _pendingFloors.erase(std::remove(_pendingFloors.begin(), _pendingFloors.end(), uid), _pendingFloors.end());
        // Stays true while another new floor is still waiting.
        _newFloorAnimating = !_pendingFloors.empty();
        // A load in the meantime replaces every floor; only a floor still in the tower is drawn.
        BuildingInfo* building = TowerModel::building;
        if (FloorInfoBase* floor = building ? building->findFloor(uid) : nullptr) addFloor(floor, true);
        inner->setPosition(inner->position().x, y);
        // Repeats the check for the restored y, since the one inside addFloor ran before it was
        // set back.
        checkFloorScroll(true);
        },
        2.8F, key);
}

void BuildingViewBase::replaceFloorView(FloorInfoBase* old, FloorInfoBase* successor) {
    // The old view has to leave first, because addFloor discards a view whose number is taken. The
    // old floor is still read for its number here, so it must be alive.
    removeFloor(old ? old->getNumber() : successor->getNumber());
    addFloor(successor, true);
    if (FloorViewBase* view = getFloorViewWithFloorNum(successor->getNumber())) {
        // Enables the new view even when its number lies outside the shown range.
        if (!view->isFloorEnable()) view->setFloorEnable(true);
        view->setVisible(true);
    }
}

// An event without a successor changes nothing. Otherwise every fast-decorate button goes, not
// just the one for this floor.
void UserBuildingView::onChangeFloor(const BuildingStatus& status, const BuildingEvent& event) {
    if (!event.successor) return;
    if (status == BuildingStatus_Redecorated) GameMusic::getInstance()->playSoundEffect("newfloor", false, 1.0F);
    replaceFloorView(event.floor, event.successor);
    removeFastDecorateBtn();
}

// Swaps two existing, different views; if either is missing, nothing happens. With source 3 and
// target 7, the view that stood under 3 is found under 7 afterwards.
void UserBuildingView::onSwapFloor(const BuildingStatus&, const BuildingEvent& event) {
    auto a = _floorViews.find(event.target);
    auto b = _floorViews.find(event.source);
    if (a == _floorViews.end() || b == _floorViews.end() || a->second == b->second) return;
    a->second->updateFloorViewPos();
    b->second->updateFloorViewPos();
    std::swap(a->second, b->second);
    // The map's keys are unchanged, but the array still holds the views in their old order.
    _viewsByNumberStale = true;
    floorMoveToCenter(event.target, true);
    GameMusic::getInstance()->playSoundEffect("floor_move", false, 1.0F);
}

void UserBuildingView::onActivateBasement(const BuildingStatus&, const BuildingEvent&) {
    // A repeated event is ignored once the basement is open.
    if (_basementView && !_basementView->isActive()) activateBasement(true, 3.5F);
}

// Presses are ignored during an automatic scroll, which moves the same container that
// checkElevatorMove sets; a release always stops the elevator. Travel runs from 0 to the top of
// the model's highest floor.
void UserBuildingView::moveElevator(enum_ElevatorState state) {
    if (!_elevatorView) return;
    BuildingInfo* building = TowerModel::building;
    const float top = _floorHeight * static_cast<float>(building ? building->getFloorCount() : 0);
    switch (state) {
    case UP_PRESSED:
        if (!_scrollView->isAutoScrolling()) _elevatorView->moveUp(0, top);
        break;
    case DOWN_PRESSED:
        if (!_scrollView->isAutoScrolling()) _elevatorView->moveDown(0, top);
        break;
    case UP_RELEASED:
    case DOWN_RELEASED: _elevatorView->stopMove(); break;
    }
}

// Keeps a steered elevator at half the window. With a half height of 500 and no basement, an
// elevator at 1200 gives y = -700. The cap at minus the basement height stops the view at floor 1:
// an elevator at 100 would give 400 and is held at 0.
void UserBuildingView::checkElevatorMove() {
    if (!_elevatorView || !_elevatorView->isSteered()) return;
    const float b = getBasementHeight();
    engine::Node* inner = _scrollView->inner();
    inner->setPosition(inner->position().x, std::min(_halfWindowHeight - _elevatorView->position().y - b, -b));
}

void UserBuildingView::addFastDecorateBtn(FloorInfoBase* floor) {
    if (!floor) return;
    const bool ads = Controllers::building && Controllers::building->checkFastBuildWithAds(floor);
    engine::ui::Button* button =
        ads ? engine::ui::Button::create("other/btn_fast_free1.png", "other/btn_fast_free2.png")
            : engine::ui::Button::create("other/btn_fast_decorate1.png", "other/btn_fast_decorate2.png");
    if (!button) return;
    // The name is more than a label: onFastBtnClick reads it to tell the free button from the paid
    // one.
    button->setName(ads ? "ADS" : "NORMAL");
    ViewHelper::btnAddClickEventListener(
        button, [this](engine::ui::Widget* w) { onFastBtnClick(w); }, "btn_normal", false);
    FloorViewBase* view = getFloorViewWithFloorNum(floor->getNumber());
    const float viewHeight = view ? view->contentSize().height : _floorHeight;
    // Centred in the strip beside the floors: a floor width of 600 in a window of 720 gives x =
    // 660. Floor 3 of 150 gives y = 300 + 60 = 360.
    button->setPosition(_shaftWidth + (_windowSize.width - _shaftWidth) * 0.5F,
                        viewHeight * static_cast<float>(floor->getNumber() - 1) + _floorHeight / 2.5F);
    if (!ads) {
        // The cost is shown only on the paid button, and only if the floor is a decorating one;
        // otherwise the button stays without a number.
        if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor)) {
            char text[32] = {0};
            std::snprintf(text, sizeof text, "%lld",
                          static_cast<long long>(decorating->getFastDecorateCostDiamondCount()));
            if (engine::Label* label = engine::Label::bitmap("font/num_diamond.fnt", text)) {
                label->setAnchor({0, 0.5F});
                label->setScale(1.5F);
                const engine::Size size = button->contentSize();
                label->setPosition(size.width * 0.25F, (size.height + _windowSize.width * 0.02777F) * 0.5F);
                button->addChild(label);
            }
        }
    }
    // One button per floor: an earlier one leaves the layer before its entry is overwritten, or
    // nothing could remove it later.
    if (auto it = _fastBtns.find(floor->getUid()); it != _fastBtns.end()) it->second->removeFromParent();
    _fastBtns[floor->getUid()] = button;
    _animationLayer->addChild(button);
}

// The result tells floorClick whether the tap has been used up.
bool UserBuildingView::removeFastDecorateBtn() {
    const bool any = !_fastBtns.empty();
    for (auto& [uid, button] : _fastBtns) button->removeFromParent();
    _fastBtns.clear();
    return any;
}

void UserBuildingView::onFastBtnClick(engine::Node* button) {
    for (auto& [uid, recorded] : _fastBtns) {
        if (recorded != button) continue;
        // The floor may have finished decorating since the button was put up.
        FloorInfoBase* floor = TowerModel::building ? TowerModel::building->findFloor(uid) : nullptr;
        if (Controllers::building) Controllers::building->clickFastBuildFloor(floor, button->name() == "ADS");
        // Leaves the loop at once, because a click that ends in onChangeFloor clears the map being
        // walked.
        return;
    }
}

void UserBuildingView::startSwapFloor(FloorInfoBase* floor) {
    if (_swapMgr) {
        _swapMgr->release();
        _swapMgr = nullptr;
    }
    _swapMgr = SwapFloorAnimationMgr::create(floor);
    if (!_swapMgr) return;
    // Held until swapFloorComplete, the next startSwapFloor or the destructor releases it.
    _swapMgr->retain();
    _swapMgr->updateAnimation();
}

void UserBuildingView::swapFloorComplete() {
    if (!_swapMgr) return;
    _swapMgr->release();
    _swapMgr = nullptr;
}

// Only finished decorations are followed, and the view is exchanged without a sound.
bool FriendBuildingView::init() {
    if (!BuildingViewBase::init()) return false;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_DecorateFinished)
        ->addObserver(
            BuildingStatus_DecorateFinished,
            [this](const BuildingStatus&, BuildingInfo*, const BuildingEvent& event) {
        if (event.successor) replaceFloorView(event.floor, event.successor);
            },
            this, TowerModel::building, PRIORITY_NORMAL);
    return true;
}

void FriendBuildingView::initFloor() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return;
    for (FloorInfoBase* floor : building->getFloorList()) addFloor(floor, false);
    // Put off to the scheduler, so it runs after the resize below and scrolls within the final
    // size.
    scheduleOnce([this](float) { scrollToBottom(); }, 0, "initFloor");
    updateScrollViewSize();
}

// Taps above the top floor are dropped here instead of going to the roof.
void FriendBuildingView::floorClick(int number, engine::Vec2) {
    BuildingInfo* building = TowerModel::building;
    if (!building || number > building->getFloorCount()) return;
    FloorViewBase* view = getFloorViewWithFloorNum(number);
    if (view && !view->onFloorClick()) FriendFloorTapsPort::get().clickFriendFloor(view->getFloor());
}
