#pragma once

#include <functional>
#include <vector>

#include "engine/Node.h"

class LightEffectView;
namespace engine {
class Sprite;
namespace ui {
class ScrollView;
}
}  // namespace engine

// One reel of the slot machine: a ring of icons in a clipped scroll view that waits, speeds up,
// runs at top speed under a blur, slows down, snaps onto a cell and reports the icon it shows.
// Speeds are points per frame.
class WheelView : public engine::Node {
public:
    using StopCallback = std::function<void(WheelView* reel, int iconId)>;

    static constexpr float kCellWidth = 90;
    static constexpr float kCellHeight = 90;

    WheelView(std::vector<int> iconIds, float visibleHeight);
    static WheelView* create(std::vector<int> iconIds, float visibleHeight) {
        return engine::create<WheelView>(std::move(iconIds), visibleHeight);
    }
    const char* typeName() const override { return "WheelView"; }

    void update(float dt) override;
    bool init() override;

    // Speeds in points per second, the time at top speed in seconds.
    void roll(const StopCallback& callback, float delay, float speedUp, float speedDown, float maxSpeed,
              float duration);
    void reset();
    void onComplete(engine::Node* sprite);
    // Runs a spin that has not stopped to its end at once, frame by frame as the engine would,
    // and reports where it stops; nothing for a reel at rest.
    void finishNow();

    bool isMoving() const { return _moving; }
    bool isSpeeding() const { return _speeding; }
    bool isSnapping() const { return _snapping; }
    float getSpeed() const { return _speed; }
    float getSpeedUp() const { return _speedUp; }
    float getSpeedDown() const { return _speedDown; }
    float getMaxSpeed() const { return _maxSpeed; }
    float getDuration() const { return _duration; }
    float getSnapTarget() const { return _snapTarget; }
    int getBottomIndex() const { return _bottomIndex; }
    int getTopIndex() const { return _topIndex; }
    float getContainerY() const;
    void setContainerY(float y);
    engine::ui::ScrollView* getScrollView() const { return _scroll; }
    const std::vector<engine::Sprite*>& getIcons() const { return _icons; }
    LightEffectView* getBlur() const { return _blur; }
    // The icon a snap onto target shows.
    int iconAtSnap(float target) const;

private:
    void placeAtStart();
    void stopAt();
    void startSnap(float y);
    int snapIndex(float target) const;
    void wrap();

    StopCallback _callback;
    LightEffectView* _blur = nullptr;
    std::vector<int> _iconIds;
    float _visibleHeight;
    engine::ui::ScrollView* _scroll = nullptr;
    std::vector<engine::Sprite*> _icons;
    bool _moving = false;
    bool _speeding = true;
    bool _snapping = false;
    float _lastWrap = 0;
    int _bottomIndex = 0;
    int _topIndex = 0;
    float _speed = 0;
    float _speedUp = 0;
    float _speedDown = 0;
    float _maxSpeed = 0;
    float _duration = 0;
    float _snapTarget = 0;
};
