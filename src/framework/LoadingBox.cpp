/*
 * Loads the progress box from loading.csb, stretches it over the window and shows progress in its
 * bar.
 */
#include "framework/LoadingBox.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Log.h"

// Returns false when the background or the bar is missing, so setPercent can use the bar unchecked
// after a successful init.
bool LoadingBox::init() {
    if (!BoxViewBase::init()) return false;
    initWidgetRoot("loading.csb");
    engine::Node* root = _widgetRoot ? _widgetRoot->childByName("root") : nullptr;
    engine::Node* background = root ? engine::findByName(root, "bgOfLoading") : nullptr;
    _progressBar = root ? engine::findByName<engine::ui::LoadingBar>(root, "bar_loading") : nullptr;
    if (!background || !_progressBar) {
        engine::logTag(engine::LogLevel::Error, "box", "loading box: loading.csb lacks a widget it needs");
        return false;
    }
    _widgetRoot->setPosition(0, 0);
    root->setPosition(0, 0);
    background->setPosition(0, 0);
    const engine::Size size = background->contentSize();
    const engine::Size window = engine::Director::instance().windowSize();
    // Guards the division. Each axis scales alone: an 800 by 600 background in a 1600 by 900
    // window gets 2 and 1.5.
    if (size.width > 0 && size.height > 0)
        _widgetRoot->setScale(window.width / size.width, window.height / size.height);
    _progressBar->setPercent(0);
    return true;
}

void LoadingBox::showBox() { BoxViewBase::showBox(); }

void LoadingBox::closeBox() { BoxViewBase::closeBox(); }

// Out-of-range input is pinned: 120 shows as 100.
void LoadingBox::setPercent(float percent) { _progressBar->setPercent(std::clamp(percent, 0.0F, 100.0F)); }
