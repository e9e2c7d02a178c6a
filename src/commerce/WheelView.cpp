/*
 * Moves a column of icons downward by shifting the scroll view's inner container, and makes a
 * finite set look endless by carrying the lowest icon above the highest. roll() stores the speeds
 * and a callback, a timer raises _moving, and update() then speeds up, holds top speed and slows
 * down until startSnap() hands the last stretch to an action. That action ends in onComplete(),
 * which reports the icon's tag. finishNow() takes the same path within one call, working on the
 * same container position, wrap marks and _snapTarget.
 */
#include "commerce/WheelView.h"

#include <cmath>

#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "framework/LightEffectView.h"
#include "framework/ViewHelper.h"

namespace {

constexpr float kEpsilon = 1.1920929e-07F;
constexpr float kSnapBelow = 10;
constexpr float kSnapPointsPerSecond = 45;
constexpr int kBlurZ = 100;
constexpr const char* kPlaceKey = "WheelView::init";

}  // namespace

WheelView::WheelView(std::vector<int> iconIds, float visibleHeight)
    : _iconIds(std::move(iconIds)), _visibleHeight(visibleHeight) {}

bool WheelView::init() {
    if (!engine::Node::init()) return false;
    _scroll = engine::ui::ScrollView::create();
    _scroll->setDirection(engine::ui::ScrollView::Direction::Vertical);
    _scroll->setTouchEnabled(false);
    _scroll->setBounce(false);
    _scroll->setInertia(true);
    _scroll->setClipping(true);
    _scroll->setPosition(0, 0);
    addChild(_scroll);
    for (std::size_t i = 0; i < _iconIds.size(); ++i) {
        engine::Sprite* icon = ViewHelper::getMaterialIcon(_iconIds[i], false);
        // An id without a picture still gets an empty sprite, so the ring keeps one cell per id
        // and the index arithmetic holds.
        if (!icon) icon = engine::Sprite::create();
        icon->setAnchor({0.5F, 0.5F});
        // The tag carries the icon id that onComplete() and iconAtSnap() read back.
        icon->setTag(_iconIds[i]);
        icon->setPosition(kCellWidth / 2, static_cast<float>(i) * kCellHeight + kCellHeight / 2);
        _scroll->addChild(icon);
        _icons.push_back(icon);
    }
    _scroll->setContentSize({kCellWidth, _visibleHeight});
    _scroll->setInnerSize({kCellWidth, static_cast<float>(_iconIds.size()) * kCellHeight});
    _blur = LightEffectView::create("lhj_shua");
    if (_blur) {
        _blur->show(true);
        _blur->setVisible(false);
        addChild(_blur, kBlurZ);
    }
    _bottomIndex = 0;
    _topIndex = static_cast<int>(_iconIds.size()) - 1;
    // Keyed so that finishNow() can tell whether the placement is still due and do it early.
    scheduleOnce([this](float) { placeAtStart(); }, 0, kPlaceKey);
    enableUpdate();
    return true;
}

float WheelView::getContainerY() const { return _scroll ? _scroll->inner()->position().y : 0; }

void WheelView::setContainerY(float y) {
    if (_scroll) _scroll->inner()->setPosition(0, y);
}

void WheelView::placeAtStart() {
    // Half a cell down matches the snap targets, which lie at -45, -135, -225 and so on.
    setContainerY(-kCellHeight / 2);
    stopAt();
}

void WheelView::stopAt() {
    _moving = false;
    _speeding = true;
    _snapping = false;
    _speed = 0;
    _lastWrap = getContainerY();
    if (_blur) _blur->setVisible(false);
    if (_scroll) engine::stopActions(_scroll->inner());
}

void WheelView::reset() { stopAt(); }

void WheelView::roll(const StopCallback& callback, float delay, float speedUp, float speedDown, float maxSpeed,
                     float duration) {
    if (_scroll) engine::stopActions(_scroll->inner());
    if (_blur) _blur->setVisible(false);
    _lastWrap = getContainerY();
    _speed = 0;
    _moving = false;
    _speeding = true;
    _snapping = false;
    _callback = callback;
    // update() applies these once per frame whatever dt is, so a maxSpeed of 1800 shifts the
    // container 30 points a frame. Only _duration stays in seconds.
    _speedUp = speedUp / 60;
    _speedDown = speedDown / 60;
    _maxSpeed = maxSpeed / 60;
    _duration = duration;
    scheduleOnce([this](float) { _moving = true; }, delay, "WheelView::roll");
}

void WheelView::update(float dt) {
    if (!_moving || !_scroll) return;
    const float y = getContainerY();
    if (_speeding) {
        float speed;
        // std::min below clamps _speed to exactly _maxSpeed, so this test holds from the frame
        // after top speed is reached.
        if (std::fabs(_speed - _maxSpeed) < kEpsilon) {
            if (_blur) _blur->setVisible(true);
            _duration -= dt;
            if (_duration < 0) {
                _speeding = false;
                if (_blur) _blur->setVisible(false);
            }
            speed = _maxSpeed;
        } else {
            speed = std::min(_speed + _speedUp, _maxSpeed);
        }
        _speed = speed;
        setContainerY(y - _speed);
    } else if (!_snapping) {
        const float speed = _speed - _speedDown;
        // With a top speed of 30 and a _speedDown of 1, twenty frames move at 29 down to 10; the
        // next would be 9, so the snap takes over without a further step.
        if (std::fabs(speed) < kSnapBelow) {
            startSnap(y);
        } else {
            _speed = speed;
            setContainerY(y - _speed);
        }
    }
    // Needed during the snap too: _moving stays true until onComplete(), while the action goes on
    // shifting the container.
    wrap();
}

void WheelView::startSnap(float y) {
    _snapping = true;
    // Truncation goes toward zero, so for y = -1000 the quotient is -11 and the target -990 - 45 =
    // -1035. The 35 points left take about 0.78 seconds. From -1040 the target is the same and the
    // reel moves back 5 points.
    _snapTarget = kCellHeight * std::trunc(y / kCellHeight) - kCellHeight / 2;
    const float seconds = std::fabs(_snapTarget - y) / kSnapPointsPerSecond;
    engine::Node* inner = _scroll->inner();
    engine::runAction(inner, engine::action::sequence({
                                 engine::action::elasticOut(engine::action::moveTo(seconds, {0, _snapTarget}), 0.3F),
                                 engine::action::call([this] {
                                     if (_icons.empty()) return;
                                     onComplete(_icons[static_cast<std::size_t>(snapIndex(_snapTarget))]);
                                 }),
                             }));
}

// Finds the cell at the middle of the visible window. For a height of 180 and a target of -1035,
// (-1035 - 90) / 90 is -12.5, hence cell 12, which is index 4 in a ring of 8. Callers rule out an
// empty ring first, as the modulo would divide by zero.
int WheelView::snapIndex(float target) const {
    const int n = static_cast<int>(_icons.size());
    return static_cast<int>(std::trunc(std::fabs((target - _visibleHeight / 2) / kCellHeight))) % n;
}

int WheelView::iconAtSnap(float target) const {
    if (_icons.empty()) return 0;
    return _icons[static_cast<std::size_t>(snapIndex(target))]->tag();
}

void WheelView::finishNow() {
    if (!_callback || !_scroll) return;
    // A spin asked for in the reel's first frame starts from where that frame would put it.
    if (isScheduled(kPlaceKey)) {
        unschedule(kPlaceKey);
        placeAtStart();
    }
    // Left scheduled, this timer would set _moving again after the reel had already reported.
    unschedule("WheelView::roll");
    _moving = true;
    // A spin of the tables lasts seconds; one that would never slow down still ends here.
    constexpr int kMostFrames = 60 * 600;
    for (int frame = 0; frame < kMostFrames && !_snapping; ++frame) update(1.0F / 60.0F);
    if (!_snapping) startSnap(getContainerY());
    // Drops the snap action together with its closing call, so onComplete() runs just once, from
    // here.
    engine::stopActions(_scroll->inner());
    setContainerY(_snapTarget);
    wrap();
    onComplete(_icons.empty() ? nullptr : _icons[static_cast<std::size_t>(snapIndex(_snapTarget))]);
}

void WheelView::onComplete(engine::Node* sprite) {
    _moving = false;
    _snapping = false;
    // The member is emptied before the call, so a callback that starts another roll() does not
    // have its new callback wiped afterwards.
    StopCallback callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback(this, sprite ? sprite->tag() : 0);
}

// Carries one icon to the top for each full cell travelled since _lastWrap. From -45 to -240 is
// 195 points: two icons move, _lastWrap becomes -225 and the remaining 15 points count toward the
// next. The two indices keep growing and are reduced modulo n on use.
void WheelView::wrap() {
    const int n = static_cast<int>(_icons.size());
    if (n == 0) return;
    const float y = getContainerY();
    const float moved = std::fabs(y - _lastWrap);
    if (moved <= kCellHeight) return;
    const int times = static_cast<int>(std::trunc(moved / kCellHeight));
    for (int i = 0; i < times; ++i) {
        engine::Sprite* bottom = _icons[_bottomIndex % n];
        engine::Sprite* top = _icons[_topIndex % n];
        bottom->setPosition(bottom->position().x, top->position().y + kCellHeight);
        ++_bottomIndex;
        ++_topIndex;
    }
    _lastWrap -= static_cast<float>(times) * kCellHeight;
}
