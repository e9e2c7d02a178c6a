/*
 * Draws the mining pit and scrolls it upward when rows are generated. Entering the scene loads its
 * resources; once they are in, the resident pool is set up and the pit is added, and leaving
 * removes the pit before the pool. The pit hears of new rows through a notification, lengthens
 * shaft and gauge below the screen, puts in a new mineral layer and moves its layers by one shared
 * distance. When that time is over it drops what has left the screen, folds the miner layer back
 * to zero and tells the controller.
 */
#include "mining/views/MiningSceneView.h"

#include <cmath>
#include <string>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/SpriteFrames.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/NotificationManager.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "mining/views/MiningFieldViews.h"
#include "player/Models.h"
#include "residents/views/ResidentViewPool.h"

namespace {

float designHeight() { return engine::Director::instance().windowSize().height; }

// A picture that can't be made gives a zero size, which the getters below read as not measured
// yet.
engine::Size pictureSize(const char* file) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    return sprite ? sprite->contentSize() : engine::Size{};
}

}  // namespace

// The pit.

// A size is kept once measured; a picture not there yet (a sheet still loading) is tried again.
engine::Size MiningView::getTrackSize() {
    static engine::Size size;
    if (size.width <= 0) size = pictureSize("mine/track.png");
    return size;
}

engine::Size MiningView::getTunnelSize() {
    static engine::Size size;
    if (size.height <= 0) size = pictureSize("mine/tunnel.png");
    return size;
}

engine::Size MiningView::getMineralSize() {
    static engine::Size size;
    // The frame is looked up first, so no sprite is asked for while its sheet is missing. Until
    // then the height is 0: updateGuage draws no bars and updateView scrolls by nothing.
    if (size.height <= 0 && engine::SpriteFrames::instance().find("mineral_1001_1.png"))
        if (engine::Sprite* sprite = engine::Sprite::fromFrame("mineral_1001_1.png")) size = sprite->contentSize();
    return size;
}

// The observers added in init capture this view and are registered under it, so they have to go
// before it does.
MiningView::~MiningView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool MiningView::init() {
    if (!engine::Layer::init()) return false;
    const float track = getTrackSize().width;
    _mineralLayer = MineralBatchView::create();
    if (_mineralLayer) {
        _mineralLayer->setPosition(track, 0);
        addChild(_mineralLayer, kMineralZ);
    }
    _minerLayer = MinerBatchView::create();
    if (_minerLayer) {
        _minerLayer->setPosition(track, 0);
        addChild(_minerLayer, kMinerZ);
    }
    _scrollContainer = engine::Layer::create();
    _scrollContainer->setPosition(0, 0);
    addChild(_scrollContainer, kScrollZ);
    updateScollContainer();
    updateGuage();

    auto* channel = NotificationManager::getInstance()->getImpl(MiningStatus_RowsGenerated);
    for (MiningStatus code : {MiningStatus_SlotAdded, MiningStatus_RowsGenerated}) {
        channel->addObserver(
            code,
            [this](const MiningStatus& status, MiningInfo*, const MiningEvent& event) {
            if (status == MiningStatus_RowsGenerated && event.value) updateView(*event.value);
            },
            this, nullptr, PRIORITY_NORMAL);
    }

    auto* listener = engine::TouchListener::create();
    listener->onBegan = [](const engine::Touch&) {
        if (Controllers::mining) Controllers::mining->clickTunnel();
        return true;
    };
    engine::EventDispatcher::instance().add(listener, this);
    return true;
}

void MiningView::updateScollContainer() {
    const engine::Size tunnel = getTunnelSize();
    const float track = getTrackSize().width;
    const float width = _scrollContainer->contentSize().width;
    // A picture without height would never reach the bottom.
    if (tunnel.height <= 0) return;
    // Each pass hangs one set of tiles a tunnel height below the last: in a window 960 high with
    // tiles of 300, the tops are 960, 660, 360 and so on. It stops once the last tunnel tile's
    // origin is more than one tile height below the screen. That test uses world coordinates,
    // which include the scroll, while new tiles are placed in the container's own.
    for (;;) {
        float top = designHeight();
        if (_lastTunnel) {
            if (_lastTunnel->toWorld({0, 0}).y < -tunnel.height) return;
            top = _lastTunnel->position().y - tunnel.height;
        }
        auto add = [this](const char* file, engine::Vec2 anchor, engine::Vec2 at) {
            engine::Sprite* sprite = engine::Sprite::create(file);
            // A missing picture becomes an empty sprite, so _lastTunnel is set on every pass and
            // the loop keeps moving down.
            if (!sprite) sprite = engine::Sprite::create();
            sprite->setAnchor(anchor);
            sprite->setPosition(at);
            _scrollContainer->addChild(sprite);
            return sprite;
        };
        add("mine/right_bg.png", {1, 1}, {width, top});
        _lastTunnel = add("mine/tunnel.png", {0, 1}, {track, top});
        add("mine/light.png", {0.5F, 1}, {width / 2, _lastTunnel->position().y});
        add("mine/track.png", {0, 1}, {0, top});
    }
}

void MiningView::updateGuage() {
    const float height = getMineralSize().height;
    const float step = 5 * height;
    if (step <= 0) return;
    const float trackWidth = getTrackSize().width;
    const bool large = ResolutionManager::getInstance()->designIndex == 1;
    for (;;) {
        float y = 0;
        long number = 0;
        // The first bar is counted up from the lowest row, whose foot is at y 0: depth n belongs
        // at (d - n) * height. With deep + rows = 23, rows 100 high and a window of 960, k is 1
        // and r is 3, so the bar reads 15 and stands at 800. The next ones read 20 at 300 and 25
        // at -200.
        if (!_lastBar) {
            MiningInfo* mining = Models::mining;
            const long deep = mining ? mining->getDeep() : 0;
            const long rows = mining ? static_cast<long>(mining->getMineralMatrix().size()) : 0;
            const long d = deep + rows;
            const long k = static_cast<long>(std::floor(designHeight() / step));
            const long r = d % 5;
            number = d - 5 * k - r;
            y = height * static_cast<float>(5 * k + r);
        } else {
            if (_lastBar->toWorld({0, 0}).y < -step) return;
            y = _lastBar->position().y - step;
            number = static_cast<long>(reinterpret_cast<std::intptr_t>(_lastBar->userPointer())) + 5;
        }
        engine::Sprite* bar = engine::Sprite::create("mine/bar.png");
        if (!bar) bar = engine::Sprite::create();
        bar->setPosition(trackWidth / 2, y);
        bar->setAnchor({0.5F, 0});
        // The pointer holds the depth as a plain integer, not an address; the next bar reads it
        // back and adds 5.
        bar->setUserPointer(reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
        _scrollContainer->addChild(bar, 1);
        _lastBar = bar;
        if (engine::Label* label = engine::Label::ttf(std::to_string(number), "font/W9.TTF", large ? 35.0F : 25.0F)) {
            label->setPosition(bar->contentSize().width / 2, bar->contentSize().height / 2);
            bar->addChild(label);
        }
    }
}

void MiningView::updateView(int rows) {
    // Three rows 100 high give d = 300 and, at 500 units a second, t = 0.6 seconds.
    const float d = getMineralSize().height * static_cast<float>(rows);
    const float t = d / kScrollSpeed;
    updateScollContainer();
    updateGuage();
    engine::runAction(_scrollContainer, engine::action::moveBy(t, {0, d}));
    if (_mineralLayer) _mineralLayer->removeFromParent();
    _mineralLayer = MineralBatchView::create();
    if (_mineralLayer) {
        // The new layer starts d too low and rises by d, so it comes to rest at 0 together with
        // the shaft.
        _mineralLayer->setPosition(getTrackSize().width, -d);
        engine::runAction(_mineralLayer, engine::action::moveBy(t, {0, d}));
        addChild(_mineralLayer, kMineralZ);
    }
    if (_minerLayer) engine::runAction(_minerLayer, engine::action::moveBy(t, {0, d}));
    engine::runAction(
        this, engine::action::sequence({engine::action::delay(t), engine::action::call([this] { onScrollEnd(); })}));
}

void MiningView::onScrollEnd() {
    const float top = designHeight();
    // Nodes are gathered first and removed afterwards, as removal changes the child list being
    // walked.
    std::vector<engine::Node*> gone;
    for (engine::Node* child : _scrollContainer->children())
        if (child->toWorld({0, 0}).y >= top) gone.push_back(child);
    for (engine::Node* child : gone) {
        // The next fill continues from these two pointers, so they must not outlive the nodes they
        // name.
        if (child == _lastBar) _lastBar = nullptr;
        if (child == _lastTunnel) _lastTunnel = nullptr;
        child->removeFromParent();
    }
    if (_minerLayer) {
        // The layer's offset is folded into the miners, which keep their place on the screen.
        const std::vector<engine::Node*> miners = _minerLayer->children();
        // With the layer at 300, a miner at -100 stands at 200 in the world; 200 becomes its own y
        // before the layer returns to 0. Resetting the layer first would lose the 300.
        for (engine::Node* miner : miners) miner->setPosition(miner->position().x, miner->toWorld({0, 0}).y);
        _minerLayer->setPosition(_minerLayer->position().x, 0);
    }
    if (Controllers::mining) Controllers::mining->onStageScrollFinish();
}

// The scene.

const std::vector<ViewResourceItem>& MiningSceneView::resources() {
    static const std::vector<ViewResourceItem> items = {
        {"resident/10001", RES_ARMATURE_JSON},
        {"resident/20001", RES_ARMATURE_JSON},
        {"resident/30004", RES_ARMATURE_JSON},
        {"light_effect/box_mov", RES_ARMATURE_XML},
        {"light_effect/mining_effect", RES_ARMATURE_XML},
        {"light_effect/miningbom_effect", RES_ARMATURE_XML},
        {"light_effect/sleep_mov", RES_ARMATURE_XML},
        {"light_effect/kuang_jdt_icon", RES_ARMATURE_XML},
        {"light_effect/kuang_bq", RES_ARMATURE_XML},
        {"resident/resident_batch", RES_PLIST_KEEP},
        {"mine/mine_batch", RES_PLIST},
    };
    return items;
}

MiningSceneView::~MiningSceneView() = default;

void MiningSceneView::onEnterScene() {
    SceneViewBase::onEnterScene();
    loadResources(resources());
}

void MiningSceneView::onLoadComplete() {
    ResidentViewPool::getInstance()->init();
    SceneViewBase::onLoadComplete();
    initView();
}

void MiningSceneView::initView() {
    setBackgroundMusic({"bg_1", "bg_2"});
    _miningView = MiningView::create();
    if (_miningView) addChild(_miningView);
}

void MiningSceneView::onExitScene() {
    // The pit is removed while the pool still exists, and the pool is disposed of after it.
    removeView();
    ResidentViewPool::getInstance()->dispose();
    GameMusic::getInstance()->stopBackground();
    SceneViewBase::onExitScene();
}

void MiningSceneView::removeView() {
    if (!_miningView) return;
    _miningView->removeFromParent();
    _miningView = nullptr;
}
