#pragma once

#include <functional>
#include <string>

#include "framework/BoxArgs.h"
#include "framework/ControllerBase.h"
#include "framework/GameView.h"

class BoxViewBase;

// The one way the game opens and closes dialog boxes.
class BoxController : public ControllerBase {
public:
    using ButtonCallback = std::function<bool(void*)>;

    void init(const std::function<void(int)>& done) override;

    BoxViewBase* showBox(GameView::enum_BoxType type, void* a = nullptr, void* b = nullptr, void* c = nullptr,
                         void* d = nullptr);
    void closeBox(BoxViewBase* box);
    void closeAllBox();
    void showConfirmView(const std::string& text, ButtonCallback ok, ButtonCallback cancel);
    // The notice's box tag (GameView::getBoxByTag), 0 when it could not be opened.
    int showNoticeView(const std::string& text, ButtonCallback ok);
    void showAdsInterstitial(BoxViewBase*) {}

    // What showBox hands a box of this type, or nothing (plain, or no typed form for the type).
    static bool decodeArgs(GameView::enum_BoxType type, void* a, void* b, void* c, void* d, BoxArgs& out);
    // True for the types whose plain showBox the controller calls.
    static bool isPlain(GameView::enum_BoxType type);

    static int m_sBoxTag;

private:
    // Closes the box of the tag after the callback, unless the callback says to keep it open.
    static ButtonCallback wrap(ButtonCallback callback, int tag);
};
