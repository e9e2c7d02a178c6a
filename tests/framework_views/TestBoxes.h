#pragma once

#include <optional>
#include <vector>

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"
#include "framework/SceneViewBase.h"
#include "framework/UIViewBase.h"

// Stand-ins for the boxes, scenes and UI views of the subsystems above the framework, registered
// once for the whole test program as those subsystems register theirs.
class RecordingBox : public BoxViewBase {
public:
    static RecordingBox* create() { return engine::create<RecordingBox>(); }
    bool init() override {
        if (!BoxViewBase::init()) return false;
        _showStyle = 1;
        return true;
    }
    void showBox() override {
        BoxViewBase::showBox();
        ++plainShows;
    }
    void closeBox() override {
        closed.push_back(_boxType);
        BoxViewBase::closeBox();
    }
    int plainShows = 0;
    std::optional<BoxArgs> typed;
    static inline std::vector<int> closed;
    // Typed arguments are left untaken, as by an adapter that expects another kind.
    static inline bool refuseTyped = false;
};

class TestScene : public SceneViewBase {
public:
    static TestScene* create() { return engine::create<TestScene>(); }
    bool init() override { return !failInit && SceneViewBase::init(); }
    void onEnterScene() override {
        SceneViewBase::onEnterScene();
        ++entered;
    }
    void onExitScene() override {
        SceneViewBase::onExitScene();
        ++exited;
    }
    static inline int entered = 0;
    static inline int exited = 0;
    static inline bool failInit = false;
};

class TestUIView : public UIViewBase {
public:
    static TestUIView* create() { return engine::create<TestUIView>(); }
};

void registerTestViews();
