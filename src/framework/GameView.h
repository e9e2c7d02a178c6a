/*
 * Holds the root view's state: one engine scene, its layers, the current scene and UI view, and
 * the list of open boxes. Subsystems register scene and UI factories; later the type numbers below
 * choose what showScene, showUIView and createBoxView build. The pointers are plain ones: only
 * _scene is retained by this object, and the others point to nodes attached beneath it.
 */
#pragma once

#include <functional>
#include <list>
#include <map>

#include "engine/Node.h"
#include "engine/Sprite.h"

class SceneViewBase;
class UIViewBase;
class BoxViewBase;
class WaitingBox;

// The one root view: an engine scene for the whole process with the scene, UI, box and top
// layers, the loading picture and the waiting box; the current scene and UI view; the open boxes.
class GameView {
public:
    // showScene compares types, so each scene needs its own value. registerScene accepts
    // SCENE_LOGIN to SCENE_MINING, and a type added past that range needs the checks there and in
    // showScene widened.
    enum enum_SceneType : int {
        SCENE_NONE = 0,
        SCENE_LOGIN = 1,
        SCENE_USER_BUILDING = 2,
        SCENE_FRIEND_BUILDING = 3,
        SCENE_MINING = 4,
    };
    enum enum_UIType : int {
        UI_MAIN = 1,
        UI_FRIEND = 2,
        UI_MINING = 3,
        UI_MINING_MANUAL = 4,
    };
    // The number is the key for the lookup in BoxRegistry. getTopBoxType returns 0 for no open
    // box, so no type may be 0.
    enum enum_BoxType : int {
        BOX_CONFIRM = 1000,
        BOX_SHOP = 1001,
        BOX_MATERIAL_TIPS = 1002,
        BOX_DECORATING_TYPE = 1003,
        BOX_DECORATING = 1004,
        BOX_HOUSE = 1005,
        BOX_VIP_TIPS = 1006,
        BOX_RESIDENT_INFO = 1007,
        BOX_SHOP_EMPLOY = 1008,
        BOX_RESIDENT_LIST = 1009,
        BOX_SHOP_LIST = 1010,
        BOX_WAREHOUSE = 1011,
        BOX_ELEVATOR_UPGRADE = 1012,
        BOX_EMPLOY_RESULT = 1013,
        BOX_EMPLOY_TYPE = 1014,
        BOX_USER_INFO = 1015,
        BOX_COOPERATE_SHOP = 1016,
        BOX_CHANGE_DRESS = 1017,
        BOX_ACHIEVEMENT = 1018,
        BOX_STORE = 1019,
        BOX_VIP_ROOM = 1020,
        BOX_SETTING = 1021,
        BOX_FRIENDS_TOP = 1022,
        BOX_FRIEND_SEARCH = 1023,
        BOX_FRIEND_INFO = 1024,
        BOX_PLAYER_LIST = 1025,
        BOX_GIFT = 1026,
        BOX_LOADING = 1027,
        BOX_SELECT_AVATAR = 1028,
        BOX_RECHARGE_TIPS = 1029,
        BOX_NEWBIES_ACCELERATION = 1030,
        BOX_TASK = 1031,
        BOX_SHOP_UPGRADE = 1032,
        BOX_BAG = 1033,
        BOX_FRIEND_GAME_REWARD = 1034,
        BOX_MANAGE_MINER = 1035,
        BOX_CATCH_FRIENDS = 1036,
        BOX_SLOTS = 1037,
        BOX_MINERAL_TOOL_UPGRADE = 1038,
        BOX_MINING_MANUAL_REWARD = 1039,
        BOX_MINING_MANUAL_TIP = 1040,
        BOX_CHANGE_AVATAR = 1041,
        BOX_CONFIRM_ELEVATOR_EFFECT = 1050,
        BOX_DAILY_REWARD = 1051,
    };
    enum enum_BoxZOrderType : int { BOX_ZORDER_NORMAL = 1000 };

    // The numbers serve as both z-order and tag. The loading picture at 25 therefore lies over the
    // scene (10) and UI (20) layers but under the boxes (30), the top layer (40) and the waiting
    // box (50).
    enum LayerTag : int {
        TAG_SCENE_LAYER = 10,
        TAG_UI_LAYER = 20,
        TAG_LOADING_IMG = 25,
        TAG_BOX_LAYER = 30,
        TAG_TOP_LAYER = 40,
        TAG_WAITING_BOX = 50,
    };

    using SceneFactory = std::function<SceneViewBase*()>;
    using UIViewFactory = std::function<UIViewBase*()>;

    static GameView* getInstance();
    static GameView* m_sInstance;
    // Lets go of the singleton and its engine scene; the next getInstance builds a new one.
    static void destroyInstance();

    // Filled by the subsystems that own the scene and UI classes; the first registration stays.
    static bool registerScene(enum_SceneType type, SceneFactory factory);
    static bool registerUIView(enum_UIType type, UIViewFactory factory);

    virtual ~GameView();

    void init();
    void setNormalImgVisible(bool visible);

    void showScene(enum_SceneType type);
    void removeCurScene();
    void addScene(SceneViewBase* scene);
    // Returns null when no factory is registered for the type or the factory makes no view.
    UIViewBase* showUIView(enum_UIType type);
    void removeCurUIView();

    // Returns null when the type is unregistered or creation fails, so callers test the result
    // before filling the box.
    BoxViewBase* createBoxView(enum_BoxType type, enum_BoxZOrderType z);
    BoxViewBase* getBoxByType(enum_BoxType type) const;
    BoxViewBase* getBoxByTag(int tag) const;
    // The open box with that id (BoxViewBase::getBoxId), null once it has closed.
    BoxViewBase* getBoxById(int id) const;
    BoxViewBase* getTopBox() const;
    int getTopBoxType() const;
    void removeBox(BoxViewBase* box);
    void removeAllBox();
    const std::list<BoxViewBase*>& getBoxList() const { return _boxList; }

    WaitingBox* getWaittingBox();
    engine::Node* getGuideView();

    engine::Scene* getScene() const { return _scene; }
    engine::Sprite* getNormalImg() const { return _normalImg; }
    engine::Node* getSceneLayer() const { return _sceneLayer; }
    engine::Node* getUILayer() const { return _uiLayer; }
    engine::Node* getBoxLayer() const { return _boxLayer; }
    engine::Node* getTopLayer() const { return _topLayer; }
    SceneViewBase* getCurScene() const { return _curScene; }
    enum_SceneType getCurSceneType() const { return _curSceneType; }
    UIViewBase* getCurUIView() const { return _curUIView; }

private:
    GameView() = default;

    static std::map<int, SceneFactory>& sceneFactories();
    static std::map<int, UIViewFactory>& uiFactories();

    // Retained in init and released in the destructor.
    engine::Scene* _scene = nullptr;
    // Null until the picture has been loaded once; after that it is only shown and hidden.
    engine::Sprite* _normalImg = nullptr;
    engine::Node* _sceneLayer = nullptr;
    engine::Node* _uiLayer = nullptr;
    engine::Node* _boxLayer = nullptr;
    engine::Node* _topLayer = nullptr;
    SceneViewBase* _curScene = nullptr;
    // Can name a scene while _curScene is null, after a factory was missing or returned null.
    enum_SceneType _curSceneType = SCENE_NONE;
    UIViewBase* _curUIView = nullptr;
    // Oldest first; the last entry is the top box.
    std::list<BoxViewBase*> _boxList;
};
