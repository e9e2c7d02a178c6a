/*
 * Shows up to two pictures in a row and then calls back. showSplash and showStartUp choose a file
 * and what follows it, and both leave the display to showImage, which puts the picture in a new
 * scene and starts a named delayed task for the next step. A missing file leads straight on to the
 * next step, so the chain still reaches the callback.
 */
#include "kit/SplashAgent.h"

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/TimerExecutor.h"

SplashAgent* SplashAgent::INSTANCE = nullptr;

SplashAgent* SplashAgent::getInstance() {
    if (!INSTANCE) INSTANCE = new SplashAgent();
    return INSTANCE;
}

std::string SplashAgent::startUpFile() {
    const std::string channel = QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
    return (channel == "gp" || channel == "ios") ? "start_up_none.png" : "start_up.png";
}

void SplashAgent::showSplash(Callback callback, std::int64_t ms) {
    const std::string file = QD::MarketChannelConfMgr::getInstance()->getConfig(kSplashSetting);
    if (file.empty()) {
        showStartUp(std::move(callback), kStartUpMs);
        return;
    }
    if (!engine::Files::instance().exists(file)) {
        engine::log("splash img can not found: %s", file.c_str());
        showStartUp(std::move(callback), kStartUpMs);
        return;
    }
    showImage(
        file, [this, callback] { showStartUp(callback, kStartUpMs); }, ms);
}

void SplashAgent::showStartUp(Callback callback, std::int64_t ms) {
    const std::string file = startUpFile();
    if (!engine::Files::instance().exists(file)) {
        engine::log("start up img can not found: %s", file.c_str());
        if (callback) callback();
        return;
    }
    showImage(
        file,
        [callback] {
        if (callback) callback();
        },
        ms);
}

void SplashAgent::showImage(const std::string& file, std::function<void()> next, std::int64_t ms) {
    auto& director = engine::Director::instance();
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (sprite) {
        // Each axis is scaled on its own, so the picture fills the window and may be stretched:
        // 960x640 in a 1920x1080 window gets 2 and 1.6875.
        const engine::Size picture = sprite->contentSize();
        const engine::Size window = director.windowSize();
        // An unreadable picture has no size; it is shown unscaled rather than divided by zero.
        if (picture.width > 0 && picture.height > 0)
            sprite->setScale(window.width / picture.width, window.height / picture.height);
        sprite->setAnchor({0, 0});
        sprite->setPosition(0, 0);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(sprite);
        // With no scene running yet there is nothing to replace, so the first one is started
        // instead.
        if (director.runningScene()) director.replaceRunning(scene);
        else director.runFirst(scene);
    } else {
        engine::log("splash img can not be read: %s", file.c_str());
    }
    TimerExecutor* executor = TimerExecutor::getInstance();
    executor->init();
    // This also runs when the picture could not be read, so the chain goes on after the same wait.
    // The start-up picture reuses the task name, but after a splash it is started from within the
    // splash's own task, which has fired by then.
    executor->runDelayTask(kTaskName, std::move(next), ms);
}
