/*
 * Runs a login scene whose buttons come from one table of widget name, group and controller
 * method. Entering builds the layout with every button hidden and schedules resource loading, and
 * showBtn then reveals one group at a time. A click is matched to its row by name and calls that
 * row's method on the social controller. Leaving undoes this: it cancels the pending load, removes
 * the layout and disposes of the resident pool.
 */
#include "social/views/LoginSceneView.h"

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/ui/LayoutLoader.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/ViewHelper.h"
#include "framework/ViewResourceManage.h"
#include "residents/views/ResidentViewPool.h"
#include "social/SocialController.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;

const std::array<LoginSceneView::ButtonRow, 6>& LoginSceneView::buttons() {
    // WeChat and QQ are offered by the layout but start nothing yet.
    static const std::array<ButtonRow, 6> rows = {{
        {"btn_start", BTN_START, &SocialController::clickStartGame},
        {"btn_change", BTN_ACCOUNT, &SocialController::clickChangeAccount},
        {"btn_360", BTN_ACCOUNT, &SocialController::clickLoginWithThirdPartyAccount},
        {"btn_weixin", BTN_LOGIN_CHOICE, nullptr},
        {"btn_qq", BTN_LOGIN_CHOICE, nullptr},
        {"btn_tourist", BTN_LOGIN_CHOICE, &SocialController::clickLoginWithVisitor},
    }};
    return rows;
}

LoginSceneView::~LoginSceneView() {
    // The scheduled load captures this object, so it must not outlive it. The cast matches the one
    // used when scheduling, so that both name the same target.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
}

void LoginSceneView::onEnterScene() {
    setBackgroundMusic({"bg_1", "bg_2"});
    initView();
    static const std::vector<ViewResourceItem> items = {{"point", RES_PNG}};
    // From the next frame on, so that the scene controller's loaded call-back is set first.
    engine::Scheduler::instance().scheduleOnce([this](float) { loadResources(items); },
                                               static_cast<const engine::Object*>(this), 0.0F, kLoadKey);
    SceneViewBase::onEnterScene();
}

void LoginSceneView::onLoadComplete() {
    // The pool is set up once resources are loaded and before the base class is told of it;
    // onExitScene disposes of it.
    ResidentViewPool::getInstance()->init();
    SceneViewBase::onLoadComplete();
}

void LoginSceneView::onExitScene() {
    // Comes first, so that a load still waiting for its frame cannot start in a scene being taken
    // down.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
    removeView();
    ResidentViewPool::getInstance()->dispose();
    GameMusic::getInstance()->stopBackground();
    SceneViewBase::onExitScene();
}

void LoginSceneView::initView() {
    // Drops an earlier layout first, so entering again does not leave two on top of each other.
    removeView();
    _layout = engine::ui::LayoutLoader::load(kLayout);
    if (!_layout) return;
    addChild(_layout);
    _layout->setPosition(0, 0);
    _layout->setAnchor({0, 0});
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Size size = _layout->contentSize();
    // Each axis is scaled by itself to fill the window, so proportions may change: a 500 by 1000
    // layout in a 750 by 1200 window gets 1.5 and 1.2. A layout without a size keeps its scale.
    if (size.width > 0 && size.height > 0) _layout->setScale(window.width / size.width, window.height / size.height);
    engine::Node* root = seek(_layout, "root");
    for (const ButtonRow& row : buttons()) {
        auto* button = seek<engine::ui::Widget>(root, row.name);
        if (!button) continue;
        ViewHelper::btnAddClickEventListener(
            button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", false);
        // Stays hidden until showBtn is called with this button's group.
        button->setVisible(false);
        button->setTouchEnabled(true);
    }
}

void LoginSceneView::removeView() {
    if (!_layout) return;
    _layout->removeFromParent();
    _layout = nullptr;
}

// Sets all six buttons on each call, so choosing one group also hides the others. BTN_ACCOUNT, for
// example, leaves "btn_change" and "btn_360" visible.
void LoginSceneView::showBtn(int group) {
    engine::Node* root = seek(_layout, "root");
    for (const ButtonRow& row : buttons()) socialviews::show(seek(root, row.name), row.group == group);
}

void LoginSceneView::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    for (const ButtonRow& row : buttons()) {
        if (sender->name() != row.name) continue;
        // A row without a method ends the search quietly, as does a click while no social
        // controller exists.
        if (row.action && Controllers::social) (Controllers::social->*row.action)();
        return;
    }
}
