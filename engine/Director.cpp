/*
 * Drives each frame, holds the view and the running scene, and keeps the hooks run at shutdown. A
 * frame moves the clock, runs queued and then scheduled callbacks, then actions and armatures, and
 * drains the autorelease pool last. A scene is retained while it runs, and is exited, cleaned up
 * and released when another takes over. View fits the design area into the frame and passes
 * touches on in design coordinates.
 */
#include "engine/Director.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

namespace engine {

View* View::create(const std::string& title) {
    auto* v = new View(title);
    v->autorelease();
    return v;
}

void View::setFrameSize(float w, float h) {
    frame_ = {w, h};
    relayout();
}

void View::setDesignSize(float w, float h) {
    if (w <= 0 || h <= 0) {
        engineError("design size %gx%g refused", static_cast<double>(w), static_cast<double>(h));
        return;
    }
    design_ = {w, h};
    relayout();
}

void View::relayout() {
    // The smaller ratio keeps the whole design visible, centred with bars on the other axis:
    // 1080x1920 in a 1080x2400 frame gives scale 1 and a viewport origin of (0, 240).
    scale_ = std::min(frame_.width / design_.width, frame_.height / design_.height);
    const Size shown{design_.width * scale_, design_.height * scale_};
    viewport_ = {{(frame_.width - shown.width) / 2, (frame_.height - shown.height) / 2}, shown};
}

// Flips y: with viewport origin (0, 240), scale 1 and design height 1920, py 240 maps to 1920 and
// py 2160 to 0. A zero scale, as from an empty frame, counts as 1 to avoid dividing by zero.
Vec2 View::toDesign(float px, float py) const {
    const float sx = scale_ != 0 ? scale_ : 1;
    return {(px - viewport_.origin.x) / sx, design_.height - (py - viewport_.origin.y) / sx};
}

void View::touches(TouchPhase phase, const std::vector<int>& ids, const std::vector<float>& xs,
                   const std::vector<float>& ys) {
    if (ids.size() != xs.size() || ids.size() != ys.size()) {
        engineError("touches with %zu ids, %zu xs and %zu ys", ids.size(), xs.size(), ys.size());
        return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Vec2 p = toDesign(xs[i], ys[i]);
        // Gives up at the first failure, so a batch logs one error rather than one per touch.
        if (!detail::sendTouch(phase, ids[i], p.x, p.y)) {
            engineError("touch with no input dispatcher");
            return;
        }
    }
}

void View::touchesBegan(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys) {
    touches(TouchPhase::Began, ids, xs, ys);
}
void View::touchesMoved(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys) {
    touches(TouchPhase::Moved, ids, xs, ys);
}
void View::touchesEnded(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys) {
    touches(TouchPhase::Ended, ids, xs, ys);
}
void View::touchesCancelled(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys) {
    touches(TouchPhase::Cancelled, ids, xs, ys);
}

Director::Director() { MainThread::isMainThread(); }

Director& Director::instance() {
    static Director d;
    return d;
}

void Director::setView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
    // Attributes set before there was a view reach it here.
    if (view_ && attributes_) view_->setContextAttributes(*attributes_);
}

void Director::setContextAttributes(ContextAttributes attributes) {
    attributes_ = attributes;
    if (view_) view_->setContextAttributes(attributes);
}

Size Director::windowSize() const { return view_ ? view_->designSize() : Size{1080, 1920}; }

void Director::startDrawing() {
    // Only a real restart counts; a call while already drawing leaves the next dt uncapped.
    if (!drawing_) resumed_ = true;
    drawing_ = true;
    detail::setTransfersAway(false);
}

// No frame moves the request client's transfers on until drawing starts again.
void Director::stopDrawing() {
    drawing_ = false;
    detail::setTransfersAway(true);
}

void Director::mainLoop(float dt) {
    if (inFrame_) {
        engineError("nested mainLoop");
        return;
    }
    if (!drawing_ || ended_) return;
    if (!(dt > 0)) dt = 0;  // also NaN
    // After 30 s away with the interval at 1/60, this frame advances by 1/60 s.
    if (resumed_) {
        // Time spent away never enters the frame clock.
        dt = std::min(dt, frameInterval_);
        resumed_ = false;
    }
    inFrame_ = true;
    ++frames_;
    gameTime_ += dt;
    Clock::instance().onFrame(dt);
    Scheduler::instance().beginFrame();
    // Comes before update, so a callback posted by scheduled code, such as an ended sound's
    // handler, waits for the next frame.
    MainThread::runPending();
    Scheduler::instance().update(dt);
    detail::runFramePhase(FramePhase::Actions, dt);
    detail::runFramePhase(FramePhase::Armatures, dt);
    AutoreleasePool::drain();
    inFrame_ = false;
}

static std::string sceneLabel(const Scene* s) { return s->name().empty() ? s->typeName() : s->name(); }

void Director::runFirst(Scene* scene) {
    if (!scene) {
        engineError("runFirst of null");
        return;
    }
    if (running_) {
        engineError("runFirst while a scene runs; use replaceRunning");
        return;
    }
    scene->retain();
    running_ = scene;
    sceneLog_.add("run " + sceneLabel(scene));
    scene->enterTree();
}

void Director::replaceRunning(Scene* scene) {
    if (!scene) {
        engineError("replaceRunning with null");
        return;
    }
    if (!running_) {
        runFirst(scene);
        return;
    }
    if (scene == running_) return;
    if (scene->parent()) {
        engineError("replaceRunning with a scene that has a parent");
        return;
    }
    // The old scene leaves fully before the new one enters, though running_ already names the new
    // one meanwhile. Release comes last because it may destroy the old scene.
    Scene* old = running_;
    scene->retain();
    running_ = scene;
    sceneLog_.add("replace " + sceneLabel(scene));
    old->exitTree();
    old->cleanup();
    old->release();
    scene->enterTree();
}

void Director::reset() {
    if (running_) {
        Scene* old = running_;
        // Cleared first, so code run by exitTree finds no running scene.
        running_ = nullptr;
        old->exitTree();
        old->cleanup();
        old->release();
    }
    setView(nullptr);
    attributes_.reset();
    sceneLog_.keep(false);
    frameInterval_ = 1.0f / 60.0f;
    drawing_ = true;
    detail::setTransfersAway(false);
    resumed_ = false;
    ended_ = false;
    exitStatus_ = 0;
    frames_ = 0;
    gameTime_ = 0;
}

namespace {
std::vector<std::function<void()>>& shutdownHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void onShutdown(std::function<void()> fn) {
    // Calling an empty std::function would throw, so those are not kept.
    if (fn) shutdownHooks().push_back(std::move(fn));
}

void shutdown() {
    // The list is moved out first, so a hook that calls onShutdown does not grow the vector being
    // walked; its addition waits for the next shutdown call. Hooks run in reverse order of
    // registration.
    auto hooks = std::move(shutdownHooks());
    shutdownHooks().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace engine
