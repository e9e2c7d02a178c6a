#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Hooks.h"
#include "engine/Object.h"
#include "engine/RecentLog.h"

namespace engine {

class Scene;

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
    friend bool operator==(const ContextAttributes&, const ContextAttributes&) = default;
};

// The screen: recorded, never drawn.
class View : public Object {
public:
    static View* create(const std::string& title);
    explicit View(std::string title) : title_(std::move(title)) {}
    const char* typeName() const override { return "View"; }

    const std::string& title() const { return title_; }
    Size frameSize() const { return frame_; }
    void setFrameSize(float w, float h);
    // Show-all: scale = min(frameW / w, frameH / h), the scaled design centred in the frame.
    void setDesignSize(float w, float h);
    Size designSize() const { return design_; }
    float scaleX() const { return scale_; }
    float scaleY() const { return scale_; }
    Rect viewport() const { return viewport_; }

    void setContextAttributes(ContextAttributes a) { attributes_ = a; }
    ContextAttributes contextAttributes() const { return attributes_; }
    void setProjection2D(bool on) { projection2D_ = on; }
    bool projection2D() const { return projection2D_; }
    void setPremultipliedAlpha(bool on) { premultipliedAlpha_ = on; }
    bool premultipliedAlpha() const { return premultipliedAlpha_; }

    // Frame pixels, y down, as the phone sends them; converted to design points.
    void touchesBegan(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys);
    void touchesMoved(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys);
    void touchesEnded(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys);
    void touchesCancelled(const std::vector<int>& ids, const std::vector<float>& xs, const std::vector<float>& ys);
    Vec2 toDesign(float px, float py) const;

private:
    void touches(TouchPhase phase, const std::vector<int>& ids, const std::vector<float>& xs,
                 const std::vector<float>& ys);
    void relayout();

    std::string title_;
    Size frame_{1080, 1920};
    Size design_{1080, 1920};
    float scale_ = 1;
    Rect viewport_{{0, 0}, {1080, 1920}};
    ContextAttributes attributes_;
    bool projection2D_ = true;
    bool premultipliedAlpha_ = true;
};

class Director {
public:
    static Director& instance();

    // Retained. A view set here takes the context attributes set below, if any were.
    void setView(View* view);
    // The GL context attributes of the screen: the current view's and those of every view set
    // later, so they hold also when the launch sets them before the screen exists.
    void setContextAttributes(ContextAttributes attributes);
    View* view() const { return view_; }
    // The design size (the frame size without a view).
    Size windowSize() const;

    void setFrameInterval(float seconds) { frameInterval_ = seconds; }
    float frameInterval() const { return frameInterval_; }

    // One frame: the queue, the scheduler, actions, armatures, the autorelease pool.
    void mainLoop(float dt);
    void stopDrawing();
    void startDrawing();
    bool isDrawing() const { return drawing_; }
    // Stops the frames; nothing exits. A non-zero status is what the host exits with (the first
    // one given wins), so a game that ends on an error says so.
    void end(int status = 0) {
        ended_ = true;
        if (exitStatus_ == 0) exitStatus_ = status;
    }
    bool hasEnded() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

    // Only when no scene runs (else an engine error).
    void runFirst(Scene* scene);
    // At once: the old scene is cleaned up and released before the call returns.
    void replaceRunning(Scene* scene);
    Scene* runningScene() const { return running_; }
    // The last kSceneLogSize "run NAME" and "replace NAME" entries, the scene's name or its kind,
    // while a test keeps the log (test hook; reset stops it): the game itself keeps none.
    static constexpr std::size_t kSceneLogSize = 512;
    void keepSceneLog(bool keep) { sceneLog_.keep(keep); }
    std::vector<std::string> sceneLog() const { return sceneLog_.entries(); }

    std::uint64_t frameCount() const { return frames_; }
    // Sum of the frames' dts, in double precision.
    double gameTime() const { return gameTime_; }
    bool inFrame() const { return inFrame_; }

    // Back to a fresh director (test reset).
    void reset();

private:
    Director();

    View* view_ = nullptr;
    std::optional<ContextAttributes> attributes_;
    Scene* running_ = nullptr;
    RecentLog sceneLog_{kSceneLogSize};
    float frameInterval_ = 1.0F / 60.0F;
    bool drawing_ = true;
    bool resumed_ = false;
    bool ended_ = false;
    int exitStatus_ = 0;
    bool inFrame_ = false;
    std::uint64_t frames_ = 0;
    double gameTime_ = 0;
};

// Runs the shutdown hooks, last registered first (the game joins its own threads there).
void shutdown();
void onShutdown(std::function<void()> fn);

}  // namespace engine
