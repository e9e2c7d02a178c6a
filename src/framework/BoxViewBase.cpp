/*
 * Builds a dialog box in steps: init makes the container and backdrop and leaves the box hidden,
 * initWidgetRoot puts a layout into the container, and showBox or boxFadeInAction makes it
 * visible. Clicks and timer ticks come in through lambdas that hold a plain this and end in
 * virtual hooks. closeBox detaches the node itself, while closeWithoutSubject goes through the box
 * controller or the game view. BoxTableView adds the end point of the last touch to the engine's
 * table.
 */
#include "framework/BoxViewBase.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Textures.h"
#include "engine/ui/LayoutLoader.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/Uid.h"

BoxViewBase::BoxViewBase() : _boxId(nextUid()) {}

BoxViewBase::~BoxViewBase() {
    NotificationManager::getInstance()->removeObserverAll(this);
    // The timer's lambda holds a plain this, so a timer left running would tick into a destroyed
    // box.
    if (_timerId != 0) {
        TimerManager::getInstance()->stop(_timerId);
        _timerId = 0;
    }
}

bool BoxViewBase::init() {
    if (!engine::Node::init()) return false;
    // The box holds its container and dimming backdrop, the container the dimming layer and the
    // layout: room for both pairs at once.
    reserveChildren(2);
    _container = engine::Node::create();
    _container->reserveChildren(2);
    addChild(_container, 20, 20);
    // Needs _container, which takes the dimming layer. An override also runs here, before a layout
    // is loaded.
    initTouchLayer();
    setVisible(false);
    return true;
}

void BoxViewBase::initTouchLayer() {
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Vec2 centre{window.width / 2, window.height / 2};

    BlurBg* blur = BlurBg::create();
    blur->setContentSize(window);
    blur->setAnchor({0.5F, 0.5F});
    blur->setPosition(centre);

    auto* dim = engine::ColourLayer::create({0, 0, 0, 127}, window.width, window.height);
    dim->setContentSize(window);
    dim->setIgnoreAnchor(false);
    dim->setAnchor({0.5F, 0.5F});
    dim->setPosition(centre);

    auto* listener = engine::TouchListener::create();
    listener->setSwallow(true);
    // Claims touches just while the box is visible; a box built but not yet shown lets them
    // through.
    listener->onBegan = [this](const engine::Touch&) { return isVisible(); };
    engine::EventDispatcher::instance().add(listener, dim);

    addChild(blur, 9, 9);
    _container->addChild(dim, 10, 10);
}

// Replaces an earlier layout, so widget pointers taken from the old one must be looked up again.
// When loading fails _widgetRoot stays null, which callers have to check.
void BoxViewBase::initWidgetRoot(const char* file) {
    if (_widgetRoot) {
        _widgetRoot->removeFromParent();
        _widgetRoot = nullptr;
    }
    engine::Node* root = engine::ui::LayoutLoader::load(file ? file : "");
    if (!root) return;
    _widgetRoot = root;
    _container->addChild(root, 100, 100);
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Size size = root->contentSize();
    // Centres the layout: 800 wide in a window of 960 gives x = 80, and 1000 wide gives -20, the
    // same overhang on both sides.
    root->setPosition((window.width - size.width) / 2, (window.height - size.height) / 2);
}

void BoxViewBase::initCloseBtn() {
    if (_closeBtn) return;
    _closeBtn = engine::ui::Button::create("other/btn_close.png", "other/btn_close2.png", "");
    _container->addChild(_closeBtn, 200, 200);
    ViewHelper::btnAddClickEventListener(
        _closeBtn, [this](engine::ui::Widget* sender) { onCloseClick(sender); }, "btn_normal", true);
    _closeBtn->setAnchor({1, 0});
    _closeBtn->setPosition(engine::Director::instance().windowSize().width, _closeBtn->position().y);
    _closeBtn->setName("CloseButton");
}

void BoxViewBase::btnAddClickEventListener(engine::ui::Widget* widget, const ViewHelper::ClickCallback& callback,
                                           const char* sound, bool pressed) {
    ViewHelper::btnAddClickEventListener(widget, callback, sound, pressed);
}

void BoxViewBase::addBtnClickEventListener(engine::ui::Widget* widget, const char* sound, bool pressed) {
    ViewHelper::btnAddClickEventListener(
        widget, [this](engine::ui::Widget* sender) { onButtonClick(sender); }, sound, pressed);
}

void BoxViewBase::startTimer() {
    // A non-zero id means a timer is running; starting another would overwrite the id needed to
    // stop the first.
    if (_timerId != 0) return;
    _timerId = TimerManager::getInstance()->alloc([this](void*) { onTimer(nullptr); }, 1.0F, 0.0F,
                                                  TimerManager::REPEAT_FOREVER);
}

void BoxViewBase::stopTimer() {
    if (_timerId == 0) return;
    TimerManager::getInstance()->stop(_timerId);
    _timerId = 0;
}

void BoxViewBase::showBox() {
    // With any other style the box stays hidden until something else shows it, such as
    // boxFadeInAction.
    if (_showStyle == 0 || _showStyle == 1) setVisible(true);
}

void BoxViewBase::closeBox() {
    // Copied while the member can still be read. Unused textures are dropped after the removal, so
    // that those only this box held can count as unused.
    bool purge = _bPurge;
    // Removing the box may destroy it; nothing of this may be touched afterwards.
    removeFromParent();
    if (purge) engine::Textures::instance().removeUnused();
}

void BoxViewBase::closeWithoutSubject() {
    if (Controllers::box) Controllers::box->closeBox(this);
    else GameView::getInstance()->removeBox(this);
}

void BoxViewBase::boxFadeInAction() { setVisible(true); }

BoxTableView* BoxTableView::create() { return create(nullptr, engine::Size{}, nullptr); }

BoxTableView* BoxTableView::create(engine::TableViewDataSource* source, engine::Size size) {
    return create(source, size, nullptr);
}

BoxTableView* BoxTableView::create(engine::TableViewDataSource* source, engine::Size size, engine::Node* container) {
    auto* table = new BoxTableView();
    if (!table->initWith(size, container)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(source);
    // A table made without a source is not loaded; the caller sets the source and reloads.
    if (source) table->reload();
    table->setName("TabView");
    return table;
}

void BoxTableView::onTouchEnded(const engine::Touch& touch) {
    // Stored before the base class handles the touch, so a cell handler run from there reads this
    // touch's point and not the previous one's.
    _touchEndPoint = touch.location;
    engine::TableView::onTouchEnded(touch);
}

void BoxTableView::onTouchCancelled(const engine::Touch& touch) {
    _touchEndPoint = touch.location;
    engine::TableView::onTouchCancelled(touch);
}
