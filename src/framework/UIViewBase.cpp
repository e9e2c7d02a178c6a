/*
 * Holds one loaded layout as the view's child and passes button wiring to ViewHelper with the
 * press zoom requested.
 */
#include "framework/UIViewBase.h"

#include "engine/ui/LayoutLoader.h"
#include "framework/NotificationManager.h"

UIViewBase::~UIViewBase() { NotificationManager::getInstance()->removeObserverAll(this); }

bool UIViewBase::init() { return engine::Node::init(); }

// The old layout goes before the new one loads, so a failed load leaves _root null.
void UIViewBase::initRoot(const char* file) {
    if (_root) {
        _root->removeFromParent();
        _root = nullptr;
    }
    engine::Node* root = engine::ui::LayoutLoader::load(file ? file : "");
    if (!root) return;
    _root = root;
    addChild(root, root->z());
}

void UIViewBase::btnAddClickEventListener(engine::ui::Widget* button, const ViewHelper::ClickCallback& callback,
                                          const char* sound) {
    ViewHelper::btnAddClickEventListener(button, callback, sound, true);
}
