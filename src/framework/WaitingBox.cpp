/*
 * Keeps one window-sized dimming layer with a spinner, built on first request and hidden until a
 * wait begins. Waits are counted: show raises the count and reveals the node, close lowers it and
 * hides the node at zero. A touch listener tied to the node reads the same visibility.
 */
#include "framework/WaitingBox.h"

#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"

WaitingBox* WaitingBox::m_sInstance = nullptr;

WaitingBox* WaitingBox::getInstance() {
    if (!m_sInstance) {
        m_sInstance = new WaitingBox();
        m_sInstance->init();
    }
    return m_sInstance;
}

void WaitingBox::destroyInstance() {
    if (!m_sInstance) return;
    WaitingBox* box = m_sInstance;
    // Cleared before the removal, so a getInstance call made meanwhile builds a new box instead of
    // returning this dying one.
    m_sInstance = nullptr;
    box->removeFromParent();
    box->release();
}

bool WaitingBox::init() {
    if (!engine::Node::init()) return false;
    const engine::Size window = engine::Director::instance().windowSize();
    auto* dim = engine::ColourLayer::create({0, 0, 0, 127});
    dim->setAnchor({0.5F, 0.5F});
    dim->setContentSize(window);
    dim->setIgnoreAnchor(false);
    addChild(dim);

    engine::Armatures::loadFiles("light_effect/loading2.png", "light_effect/loading2.plist",
                                 "light_effect/loading2.xml");
    if (engine::Armature* spinner = engine::Armature::create("loading")) {
        addChild(spinner, 10);
        spinner->playIndex(0);
    }

    auto* listener = engine::TouchListener::create();
    listener->setSwallow(true);
    // Claims a touch only while the box shows; hidden, it lets the game receive them.
    listener->onBegan = [this](const engine::Touch&) { return isVisible(); };
    engine::EventDispatcher::instance().add(listener, this);

    setPosition(window.width / 2, window.height / 2);
    setVisible(false);
    return true;
}

void WaitingBox::show() {
    ++_count;
    if (!isVisible()) setVisible(true);
}

void WaitingBox::close() {
    // A close without a show stays at 0, so the next show still counts to 1.
    _count = _count > 0 ? _count - 1 : 0;
    if (_count == 0) setVisible(false);
}
