/*
 * Builds the engine scene with its four layers on first use and manages what is shown in them.
 * Scene, UI and box objects come from registered factories, chosen by type number. showScene and
 * showUIView leave an earlier view in place, so the matching remove call goes first. Open boxes
 * stand in _boxList in the order they were created, which decides the top box. The tutorial is
 * told when a scene is removed, when a box opens and when a loading box goes.
 */
#include "framework/GameView.h"

#include <utility>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"
#include "framework/SceneViewBase.h"
#include "framework/UIViewBase.h"
#include "framework/Tutorial.h"
#include "framework/WaitingBox.h"

GameView* GameView::m_sInstance = nullptr;

GameView* GameView::getInstance() {
    if (!m_sInstance) {
        m_sInstance = new GameView();
        // The pointer is set before init runs, so a getInstance call reached from init returns
        // this object instead of building another.
        m_sInstance->init();
    }
    return m_sInstance;
}

void GameView::destroyInstance() {
    delete m_sInstance;
    m_sInstance = nullptr;
}

GameView::~GameView() {
    if (_scene) {
        // The waiting box is a shared object that the next view takes up again in getWaittingBox,
        // so it is detached before the scene is let go.
        if (WaitingBox::m_sInstance && WaitingBox::m_sInstance->parent() == _scene)
            WaitingBox::m_sInstance->removeFromParent(false);
        _scene->release();
    }
}

std::map<int, GameView::SceneFactory>& GameView::sceneFactories() {
    static std::map<int, SceneFactory> table;
    return table;
}

std::map<int, GameView::UIViewFactory>& GameView::uiFactories() {
    static std::map<int, UIViewFactory> table;
    return table;
}

bool GameView::registerScene(enum_SceneType type, SceneFactory factory) {
    if (type < SCENE_LOGIN || type > SCENE_MINING || !factory) return false;
    // emplace keeps an existing entry: registering SCENE_MINING twice returns true, then false,
    // and the first factory stays.
    return sceneFactories().emplace(type, std::move(factory)).second;
}

bool GameView::registerUIView(enum_UIType type, UIViewFactory factory) {
    if (type < UI_MAIN || type > UI_MINING_MANUAL || !factory) return false;
    return uiFactories().emplace(type, std::move(factory)).second;
}

void GameView::init() {
    _scene = engine::Scene::create();
    // Keeps the scene alive independently of the director; the destructor gives this reference
    // back.
    _scene->retain();
    auto& director = engine::Director::instance();
    if (director.runningScene()) director.replaceRunning(_scene);
    else director.runFirst(_scene);
    _sceneLayer = engine::Node::create();
    _uiLayer = engine::Node::create();
    _boxLayer = engine::Node::create();
    _topLayer = engine::Node::create();
    _scene->addChild(_sceneLayer, TAG_SCENE_LAYER, TAG_SCENE_LAYER);
    _scene->addChild(_uiLayer, TAG_UI_LAYER, TAG_UI_LAYER);
    _scene->addChild(_boxLayer, TAG_BOX_LAYER, TAG_BOX_LAYER);
    _scene->addChild(_topLayer, TAG_TOP_LAYER, TAG_TOP_LAYER);
    _scene->setPosition(0, 0);
    _scene->setAnchor({0, 0});
    setNormalImgVisible(true);
}

void GameView::setNormalImgVisible(bool visible) {
    if (!visible) {
        if (_normalImg) _normalImg->setVisible(false);
        return;
    }
    if (!_normalImg) {
        const char* file = "login/loading.png";
        // The path is looked up first, and an empty size is refused below because the scale
        // divides by it. On failure _normalImg stays null, so the next call tries again.
        engine::Sprite* img = engine::Files::instance().fullPath(file).empty() ? nullptr : engine::Sprite::create(file);
        const engine::Size size = img ? img->contentSize() : engine::Size{};
        if (!img || size.width <= 0 || size.height <= 0) {
            engine::logTag(engine::LogLevel::Warn, "view", "loading picture %s cannot be shown", file);
            return;
        }
        const engine::Size window = engine::Director::instance().windowSize();
        _scene->addChild(img, TAG_LOADING_IMG, TAG_LOADING_IMG);
        img->setAnchor({0, 0});
        // Each axis is stretched on its own: a 640 x 480 picture in a 1280 x 720 window gets 2 and
        // 1.5.
        img->setScale(window.width / size.width, window.height / size.height);
        _normalImg = img;
    }
    _normalImg->setVisible(true);
}

void GameView::showScene(enum_SceneType type) {
    if (type == _curSceneType) return;
    auto found = sceneFactories().find(type);
    if (type < SCENE_LOGIN || type > SCENE_MINING || found == sceneFactories().end()) {
        if (type >= SCENE_LOGIN && type <= SCENE_MINING)
            engine::logTag(engine::LogLevel::Warn, "view", "scene type %d has no class", int(type));
        // The type is recorded even without a scene, so repeated calls return at the first line
        // until removeCurScene resets it.
        _curSceneType = type;
        return;
    }
    SceneViewBase* scene = found->second();
    if (!scene) {
        _curSceneType = type;
        return;
    }
    _sceneLayer->addChild(scene, scene->z());
    _curScene = scene;
    scene->onEnterScene();
    // Set after onEnterScene, which therefore still sees the previous type, though getCurScene
    // already gives the new scene.
    _curSceneType = type;
}

void GameView::removeCurScene() {
    // Always back to none, so that a scene whose init failed can be shown again later.
    _curSceneType = SCENE_NONE;
    TutorialPort::get().stepCovered();
    if (!_curScene) return;
    // _curScene is null before onExitScene runs, so code called from there no longer finds the
    // leaving scene.
    SceneViewBase* scene = std::exchange(_curScene, nullptr);
    scene->onExitScene();
    scene->removeFromParent();
}

void GameView::addScene(SceneViewBase* scene) {
    if (!scene) return;
    _sceneLayer->addChild(scene, scene->z());
    _curScene = scene;
    scene->onEnterScene();
}

UIViewBase* GameView::showUIView(enum_UIType type) {
    auto found = uiFactories().find(type);
    if (found == uiFactories().end()) return nullptr;
    UIViewBase* view = found->second();
    if (!view) return nullptr;
    _uiLayer->addChild(view, view->z());
    _curUIView = view;
    return view;
}

void GameView::removeCurUIView() {
    if (!_curUIView) return;
    std::exchange(_curUIView, nullptr)->removeFromParent();
}

BoxViewBase* GameView::createBoxView(enum_BoxType type, enum_BoxZOrderType z) {
    // The loading box hides the top layer, where the guide view sits, until the box is removed;
    // the failure paths below undo this.
    if (type == BOX_LOADING) _topLayer->setVisible(false);
    const BoxRegistry::Entry* entry = BoxRegistry::find(type);
    if (!entry) {
        // Said aloud: otherwise a tapped button of an absent subsystem silently does nothing.
        engine::logTag(engine::LogLevel::Warn, "box", "box type %d is not registered", int(type));
        if (type == BOX_LOADING) _topLayer->setVisible(true);
        return nullptr;
    }
    BoxViewBase* box = entry->create();
    if (!box) {
        // A loading box that could not be made must not leave the top layer hidden.
        if (type == BOX_LOADING) _topLayer->setVisible(true);
        return nullptr;
    }
    _boxLayer->addChild(box, z);
    box->setBoxType(type);
    _boxList.push_back(box);
    TutorialPort::get().stepCovered();
    return box;
}

BoxViewBase* GameView::getBoxByType(enum_BoxType type) const {
    // Searched from the newest, so with two open boxes of one type the later one is returned.
    for (auto it = _boxList.rbegin(); it != _boxList.rend(); ++it)
        if ((*it)->getBoxType() == type) return *it;
    return nullptr;
}

BoxViewBase* GameView::getBoxByTag(int tag) const {
    for (auto it = _boxList.rbegin(); it != _boxList.rend(); ++it)
        if ((*it)->getBoxTag() == tag) return *it;
    return nullptr;
}

BoxViewBase* GameView::getBoxById(int id) const {
    for (BoxViewBase* box : _boxList)
        if (box->getBoxId() == id) return box;
    return nullptr;
}

BoxViewBase* GameView::getTopBox() const { return _boxList.empty() ? nullptr : _boxList.back(); }

int GameView::getTopBoxType() const { return _boxList.empty() ? 0 : _boxList.back()->getBoxType(); }

void GameView::removeBox(BoxViewBase* box) {
    auto it = _boxList.begin();
    while (it != _boxList.end() && *it != box) ++it;
    // Only the pointer is compared, so a box that has already left the list is ignored without
    // being touched.
    if (it == _boxList.end()) return;
    // Read now because the box may be gone after closeBox.
    const bool loading = box->getBoxType() == BOX_LOADING;
    if (loading) _topLayer->setVisible(true);
    // Out of the list first: closing may destroy the box.
    _boxList.erase(it);
    box->closeBox();
    // The tutorial waits while a box is open, and loading boxes go without the box controller.
    if (loading) TutorialPort::get().stepUncovered();
}

void GameView::removeAllBox() {
    std::list<BoxViewBase*> boxes;
    // The list is swapped out first, so a closeBox that calls removeBox finds nothing and cannot
    // disturb this loop; a box opened meanwhile goes into the new list and stays open.
    boxes.swap(_boxList);
    for (BoxViewBase* box : boxes) box->closeBox();
    _topLayer->setVisible(true);
}

WaitingBox* GameView::getWaittingBox() {
    WaitingBox* box = WaitingBox::getInstance();
    if (!box->parent()) _scene->addChild(box, TAG_WAITING_BOX, TAG_WAITING_BOX);
    return box;
}

engine::Node* GameView::getGuideView() {
    engine::Node* guide = TutorialPort::get().overlay();
    if (guide && !guide->parent()) _topLayer->addChild(guide, guide->z());
    return guide;
}
