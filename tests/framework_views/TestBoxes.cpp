/*
 * Registers one recording box, scene and UI view creator for many type numbers, once per process,
 * so that framework tests can open them without the real subsystems.
 */
#include "TestBoxes.h"

#include "framework/GameView.h"

void registerTestViews() {
    static const bool done = [] {
        for (int type = 1001; type <= 1051; ++type) {
            // Leaves 42 of the 51 numbers: 1027 and 1042 to 1049 get no box.
            if (type == 1027 || (type > 1041 && type < 1050)) continue;
            BoxRegistry::add(
                type, [] { return RecordingBox::create(); },
                [](BoxViewBase* box, const BoxArgs& args) {
                if (RecordingBox::refuseTyped) return;
                // The qualified call skips RecordingBox::showBox, so a typed show does not raise
                // plainShows.
                box->BoxViewBase::showBox();
                static_cast<RecordingBox*>(box)->typed = args;
                });
        }
        for (int type = 1; type <= 4; ++type)
            GameView::registerScene(static_cast<GameView::enum_SceneType>(type), [] { return TestScene::create(); });
        for (int type = 1; type <= 4; ++type)
            GameView::registerUIView(static_cast<GameView::enum_UIType>(type), [] { return TestUIView::create(); });
        return true;
    }();
    (void)done;
}
