/*
 * Offers a choice of payment channel in a panel over the running scene and hands the pick to the
 * caller's call-back. getInstance makes the single box on first use and hangs it on the scene,
 * showBox stores the call-back and builds the view, and a tap ends in onBtnClick, which turns the
 * button's name into a choice. A tap does not close the box by itself: closeBox does that, giving
 * up the static pointer together with the reference that came from new.
 */
#include "commerce/boxes/SelectPayChannelBox.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Sprite.h"
#include "framework/ViewHelper.h"

namespace {

constexpr int kTopZ = 2147483647;
constexpr float kPanelWidth = 720;
constexpr float kPanelHeight = 480;

engine::ui::Button* makeButton(const char* normal, const char* pressed, const char* name, engine::Vec2 at) {
    engine::ui::Button* button = engine::ui::Button::create(normal, pressed, "");
    if (!button) return nullptr;
    button->setName(name);
    button->setTouchEnabled(true);
    button->setPosition(at.x, at.y);
    return button;
}

}  // namespace

SelectPayChannelBox* SelectPayChannelBox::s_instance = nullptr;

SelectPayChannelBox* SelectPayChannelBox::getInstance() {
    if (!s_instance) {
        auto* box = new SelectPayChannelBox();
        s_instance = box;
        if (!box->init()) {
            s_instance = nullptr;
            box->release();
            return nullptr;
        }
    }
    return s_instance;
}

SelectPayChannelBox::~SelectPayChannelBox() {
    // A closed box lives on until the end of the frame, and getInstance may have made a new one by
    // then. The comparison keeps the end of the old box from clearing the pointer to the new one.
    if (s_instance == this) s_instance = nullptr;
}

bool SelectPayChannelBox::init() {
    if (!engine::Node::init()) return false;
    if (engine::Scene* scene = engine::Director::instance().runningScene()) scene->addChild(this, kTopZ);
    return true;
}

void SelectPayChannelBox::closeBox() {
    SelectPayChannelBox* box = s_instance;
    if (!box) return;
    s_instance = nullptr;
    box->removeFromParent();
    // The instance's own reference, let go at the end of the frame: a choice's call-back may
    // close the box while its button is still handling the tap.
    box->autorelease();
}

void SelectPayChannelBox::showBox(const ChoiceCallback& callback) {
    _callback = callback;
    initView();
}

void SelectPayChannelBox::initView() {
    // A second show rebuilds the view instead of stacking a second one.
    removeAllChildren();
    _panel = nullptr;
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Vec2 centre{window.width / 2, window.height / 2};

    auto* dim = engine::ColourLayer::create({0, 0, 0, 127}, window.width, window.height);
    dim->setIgnoreAnchor(false);
    dim->setAnchor({0.5F, 0.5F});
    dim->setPosition(centre);
    addChild(dim);
    auto* listener = engine::TouchListener::create();
    // While the box is visible its dimmed layer claims and swallows touches, so that taps do not
    // reach the scene below.
    listener->setSwallow(true);
    listener->onBegan = [this](const engine::Touch&) { return isVisible(); };
    engine::EventDispatcher::instance().add(listener, dim);

    _panel = engine::Node::create();
    _panel->setContentSize({kPanelWidth, kPanelHeight});
    _panel->setAnchor({0.5F, 0.5F});
    _panel->setPosition(centre);
    addChild(_panel);

    if (engine::Sprite* bg = engine::Sprite::create("box/vivo_bg.png")) {
        bg->setPosition(kPanelWidth / 2, kPanelHeight / 2);
        _panel->addChild(bg);
    }
    struct ButtonLook {
        const char* normal;
        const char* pressed;
        const char* name;
        engine::Vec2 at;
    };
    // onBtnClick compares these names, so a button renamed here would report Closed. Positions are
    // relative to the 720 by 480 panel: the close button sits at (690, 460).
    const ButtonLook buttons[] = {
        {"box/vivo_btn_close1.png", "box/vivo_btn_close2.png", "CloseButton", {kPanelWidth - 30, kPanelHeight - 20}},
        {"box/vivo_btn_pay1.png", "box/vivo_btn_pay2.png", "Normal", {kPanelWidth * 0.66F, kPanelHeight * 0.44F}},
        {"box/vivo_btn_wechat1.png", "box/vivo_btn_wechat2.png", "Weixin", {kPanelWidth * 0.31F, kPanelHeight * 0.44F}},
    };
    for (const ButtonLook& look : buttons) {
        engine::ui::Button* button = makeButton(look.normal, look.pressed, look.name, look.at);
        if (!button) continue;
        button->setClickHandler([this](engine::ui::Widget* sender) { onBtnClick(sender); });
        _panel->addChild(button);
    }
}

void SelectPayChannelBox::onBtnClick(engine::ui::Widget* button) {
    // Closed is the default, so the close button, a null sender and an unknown name all report it.
    SelectPayType choice = SelectPayType_Closed;
    if (button && button->name() == "Normal") choice = SelectPayType_Normal;
    else if (button && button->name() == "Weixin") choice = SelectPayType_Weixin;
    // The call-back may close the box.
    ChoiceCallback callback = _callback;
    if (callback) callback(choice);
}
