#pragma once

#include <map>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ui/ScrollView.h"
#include "tower/TowerStatus.h"

class BasementView;
class ElevatorView;
class FloorInfoBase;
class FloorViewBase;
class RoofView;
class SwapFloorAnimationMgr;

// The tower's vertical scroll view: a quarter of sky may show above the roof while dragging, and
// the bottom may be opened to show the lower part of the basement picture.
class BuildingScrollView : public engine::ui::ScrollView {
public:
    static BuildingScrollView* create() { return engine::create<BuildingScrollView>(); }
    const char* typeName() const override { return "BuildingScrollView"; }
    bool init() override;

    void setbounceBottomBoundary(float y);
    void moveToY(float y, float seconds, bool attenuated);
    void jumpToY(float y);
    // The inner-container y for a target height, clamped to the scroll range.
    float clampedTarget(float y) const;

protected:
    void onSizeChanged() override;
};

// What every tower view has: the scroll view with the floor container and its layers, the pool's
// batches, the roof, the basement, the elevator and one floor view per floor. Only the floors
// near the middle of the view are enabled.
class BuildingViewBase : public engine::Node {
public:
    BuildingViewBase() = default;
    ~BuildingViewBase() override;
    const char* typeName() const override { return "BuildingViewBase"; }

    void update(float dt) override;
    bool init() override;
    virtual void initFloor() = 0;
    virtual void onScrollEvent() {}
    virtual bool onFloorTouchBegan(const engine::Touch& touch);
    virtual void onFloorTouchMoved(const engine::Touch&) {}
    virtual void onFloorTouchEnded(const engine::Touch& touch);
    virtual void addFloor(FloorInfoBase* floor, bool refresh);
    virtual void updateScrollViewSize();
    virtual void floorClick(int, engine::Vec2) {}
    virtual void initContainer();
    virtual void initRoof();
    virtual void initBasement();
    virtual void initAllBatchNode();
    virtual void initElevator();

    void removeFloor(int number);
    void removeAllFloors();
    void checkFloorScroll(bool force);
    FloorViewBase* getFloorViewWithFloorNum(int number) const;
    FloorViewBase* getFloorViewWithFloorId(int cfgId) const;
    void setFloorEnable(int number, bool enable);

    float getFloorStartPosY(int number) const { return _floorHeight * static_cast<float>(number - 1); }
    float getBuildingTotalHeight() const;
    float getBasementHeight() const;
    float getRoofHeight() const;
    float getElevatorPosY() const;
    float getFloorHeight() const { return _floorHeight; }
    int getHalfSpan() const { return _halfSpan; }
    int getFirstShownFloor() const { return _firstShown; }
    int getLastShownFloor() const { return _lastShown; }

    engine::Node* getElementLayer() const { return _elementLayer; }
    engine::Node* getAnimationLayer() const { return _animationLayer; }
    engine::Node* getScrollInnerContainer() const;
    engine::Node* getFloorContainer() const { return _floorContainer; }
    BuildingScrollView* getScrollView() const { return _scrollView; }
    RoofView* getRoofView() const { return _roofView; }
    BasementView* getBasementView() const { return _basementView; }
    ElevatorView* getElevatorView() const { return _elevatorView; }
    const std::map<int, FloorViewBase*>& getFloorViews() const { return _floorViews; }

    void scrollToBottom();
    void moveToRoof();
    void floorMoveToCenter(int number, bool animated);
    void startMoveBuilding(int number) { floorMoveToCenter(number, true); }
    void floorSlowMoveToCenter(int number);
    void floorMoveToBottom(int number);
    void floorMoveTodo(int number);
    void scrollViewToY(float y, float speed);
    void activateBasement(bool animated, float delay);

    // The kind's view class for a floor, not yet initialised; null for an unknown kind.
    static FloorViewBase* createFloorView(FloorInfoBase* floor);
    // The tower view's node name, by which the floors of either tower scene find it.
    static constexpr const char* kName = "BuildingView";

protected:
    // The view of a floor the tower replaced (a finished decoration, a floor turned back) gives way
    // to one of its successor: the old view must not outlive the floor it shows.
    void replaceFloorView(FloorInfoBase* old, FloorInfoBase* successor);
    // Scrolls the inner container to -target at the speed, animating at most one window height.
    void moveToTarget(float target, float speed);
    void openBasementGeometry();
    float centreTarget(int number) const;
    // The view of floor n for the visibility check.
    FloorViewBase* scrollFloorView(int number);

    BuildingScrollView* _scrollView = nullptr;
    engine::Node* _animationLayer = nullptr;
    ElevatorView* _elevatorView = nullptr;
    RoofView* _roofView = nullptr;
    BasementView* _basementView = nullptr;
    engine::Node* _floorContainer = nullptr;
    float _floorHeight = 0;
    engine::Size _windowSize;
    float _halfWindowHeight = 0;
    int _halfSpan = 0;
    int _firstShown = 0;
    int _lastShown = 0;
    float _lastInnerY = 0;
    std::map<int, FloorViewBase*> _floorViews;
    // _floorViews by number for the visibility check of every frame, whose map lookups would grow
    // with the tower; rebuilt there after any change of the map.
    std::vector<FloorViewBase*> _viewsByNumber;
    bool _viewsByNumberStale = true;
    engine::Node* _elementLayer = nullptr;
    engine::Node* _topNode = nullptr;
    float _shaftWidth = 0;
};

// The player's own tower: follows the building model, shows the new-floor effect, the
// fast-decorate buttons and the floor-swap lights, and follows the elevator while steered.
class UserBuildingView : public BuildingViewBase {
public:
    enum enum_ElevatorState : int { UP_PRESSED = 0, UP_RELEASED = 1, DOWN_PRESSED = 2, DOWN_RELEASED = 3 };

    static UserBuildingView* create() { return engine::create<UserBuildingView>(); }
    ~UserBuildingView() override;
    const char* typeName() const override { return "UserBuildingView"; }

    bool init() override;
    void initFloor() override;
    void floorClick(int number, engine::Vec2 location) override;
    virtual void onBuildFloor(const BuildingStatus& status, const BuildingEvent& event);
    virtual void onChangeFloor(const BuildingStatus& status, const BuildingEvent& event);
    virtual void onSwapFloor(const BuildingStatus& status, const BuildingEvent& event);
    virtual void onActivateBasement(const BuildingStatus& status, const BuildingEvent& event);

    void moveElevator(enum_ElevatorState state);
    void checkElevatorMove();
    void addFastDecorateBtn(FloorInfoBase* floor);
    bool removeFastDecorateBtn();
    void onFastBtnClick(engine::Node* button);
    void startSwapFloor(FloorInfoBase* floor);
    void swapFloorComplete();

    bool isNewFloorAnimating() const { return _newFloorAnimating; }
    const std::map<int, engine::Node*>& getFastDecorateBtns() const { return _fastBtns; }
    SwapFloorAnimationMgr* getSwapFloorAnimationMgr() const { return _swapMgr; }

    static constexpr const char* kNewFloorKey = "showBuildFloorAniamtion";

private:
    void showBuildFloorAniamtion(int uid, int number);

    // The fast-decoration buttons by the uid of their floor.
    std::map<int, engine::Node*> _fastBtns;
    // New floors waiting for the end of their effect, by uid, each with its own 2.8 s.
    std::vector<int> _pendingFloors;
    bool _newFloorAnimating = false;
    SwapFloorAnimationMgr* _swapMgr = nullptr;
};

// A visited player's tower: floor taps go to the social controller, nothing else reacts.
class FriendBuildingView : public BuildingViewBase {
public:
    static FriendBuildingView* create() { return engine::create<FriendBuildingView>(); }
    const char* typeName() const override { return "FriendBuildingView"; }
    // Follows the decorations the visited tower finishes meanwhile.
    bool init() override;
    void initFloor() override;
    void floorClick(int number, engine::Vec2 location) override;
};
