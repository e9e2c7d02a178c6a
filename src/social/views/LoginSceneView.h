#pragma once

#include <array>

#include "engine/ui/Widget.h"
#include "framework/SceneViewBase.h"

class SocialController;

// The screen before the game starts (scene type 1): a window-filling layout with six login
// buttons, one group of them shown at a time as the social controller asks.
class LoginSceneView : public SceneViewBase {
public:
    enum enum_BtnState : int {
        BTN_ACCOUNT = 0,
        BTN_START = 1,
        BTN_LOGIN_CHOICE = 2,
    };
    struct ButtonRow {
        const char* name;
        enum_BtnState group;
        void (SocialController::*action)();
    };
    static const std::array<ButtonRow, 6>& buttons();

    static LoginSceneView* create() { return engine::create<LoginSceneView>(); }
    ~LoginSceneView() override;
    const char* typeName() const override { return "LoginSceneView"; }

    static constexpr const char* kLayout = "login.csb";
    static constexpr const char* kLoadKey = "LoginSceneView::load";

    void onEnterScene() override;
    void onExitScene() override;
    void onLoadComplete() override;

    void initView();
    void removeView();
    void showBtn(int group);
    void onBtnClick(engine::ui::Widget* sender);

    engine::Node* getLayout() const { return _layout; }

private:
    engine::Node* _layout = nullptr;
};
