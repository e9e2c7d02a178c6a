/*
 * Opens, fills and closes boxes through the game view. A general box arrives with four untyped
 * pointers; they are decoded by box type into a BoxArgs value, which the show function registered
 * for that type hands to the box. Confirm and notice boxes skip that path: they get their texts
 * and buttons directly and are known by a tag drawn from a shared counter, which lets a button
 * find its box again later. Closing a box here, by call or by button, is followed by a tutorial
 * guide check.
 */
#include "framework/BoxController.h"

#include <cstring>

#include "engine/Log.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Tutorial.h"

// Shared by confirm and notice boxes: the first gets 999, the next 1000. A number is used up even
// when its box can't be created.
int BoxController::m_sBoxTag = 999;

namespace {
// Copies the callback, so the caller's object need only live until the call returns. Null gives an
// empty callback, which must be tested before it is called.
BoxCallback callbackAt(void* p) { return p ? *static_cast<const BoxCallback*>(p) : BoxCallback(); }
int intAt(void* p) { return p ? *static_cast<const int*>(p) : 0; }
}  // namespace

void BoxController::init(const std::function<void(int)>& done) {
    ControllerBase::init([done](int code) { done(code); });
}

// Types shown without arguments: showBox ignores a to d when opening them. This test runs before
// decodeArgs, so a type listed here never reaches its decoding.
bool BoxController::isPlain(GameView::enum_BoxType type) {
    switch (type) {
    case GameView::BOX_DECORATING_TYPE:
    case GameView::BOX_RESIDENT_LIST:
    case GameView::BOX_WAREHOUSE:
    case GameView::BOX_ELEVATOR_UPGRADE:
    case GameView::BOX_EMPLOY_RESULT:
    case GameView::BOX_EMPLOY_TYPE:
    case GameView::BOX_USER_INFO:
    case GameView::BOX_CHANGE_DRESS:
    case GameView::BOX_ACHIEVEMENT:
    case GameView::BOX_VIP_ROOM:
    case GameView::BOX_SETTING:
    case GameView::BOX_FRIENDS_TOP:
    case GameView::BOX_PLAYER_LIST:
    case GameView::BOX_GIFT:
    case GameView::BOX_SELECT_AVATAR:
    case GameView::BOX_BAG:
    case GameView::BOX_MANAGE_MINER:
    case GameView::BOX_CATCH_FRIENDS:
    case GameView::BOX_MINERAL_TOOL_UPGRADE:
    case GameView::BOX_MINING_MANUAL_REWARD:
    case GameView::BOX_MINING_MANUAL_TIP:
    case GameView::BOX_CHANGE_AVATAR:
    case GameView::BOX_DAILY_REWARD: return true;
    default: return false;
    }
}

// False means the type has no decoding, and out is left as it was. The casts are unchecked: a
// pointer to the wrong kind of object is undefined behaviour, not a false result.
bool BoxController::decodeArgs(GameView::enum_BoxType type, void* a, void* b, void* c, void* d, BoxArgs& out) {
    using namespace box_args;
    switch (type) {
    case GameView::BOX_SHOP:
    case GameView::BOX_HOUSE:
    case GameView::BOX_SHOP_UPGRADE: out = Floor{intAt(a)}; return true;
    case GameView::BOX_MATERIAL_TIPS:
        // The materials map is passed on by pointer, not copied, unlike the value and the two
        // callbacks.
        out = Materials{static_cast<const BoxMaterials*>(a), b ? *static_cast<const std::uint64_t*>(b) : 0,
                        callbackAt(c), callbackAt(d)};
        return true;
    case GameView::BOX_DECORATING:
        // The decorating type travels as the pointer value itself.
        out = DecorateType{static_cast<long>(reinterpret_cast<std::intptr_t>(a))};
        return true;
    case GameView::BOX_VIP_TIPS:
        out = TextCallbacks{a ? *static_cast<const std::string*>(a) : std::string(), callbackAt(b), callbackAt(c)};
        return true;
    case GameView::BOX_RECHARGE_TIPS:
        out = TextCallbacks{a ? std::string(static_cast<const char*>(a)) : std::string(), callbackAt(b), callbackAt(c)};
        return true;
    case GameView::BOX_RESIDENT_INFO:
    case GameView::BOX_FRIEND_INFO:
    case GameView::BOX_TASK: out = Int{intAt(a)}; return true;
    case GameView::BOX_SHOP_EMPLOY: out = ShopPost{intAt(a), intAt(b)}; return true;
    case GameView::BOX_SHOP_LIST: out = Resident{intAt(a)}; return true;
    case GameView::BOX_COOPERATE_SHOP: out = Shop{intAt(a)}; return true;
    // Any nonzero int behind b sets the flag: a to 1 and b to 2 give page 1, true. With both null
    // it is page 0, false.
    case GameView::BOX_STORE: out = Store{intAt(a), intAt(b) != 0}; return true;
    case GameView::BOX_FRIEND_SEARCH: out = Callbacks{callbackAt(a), callbackAt(b)}; return true;
    case GameView::BOX_NEWBIES_ACCELERATION: out = Flag{false}; return true;
    case GameView::BOX_FRIEND_GAME_REWARD:
        out = MaterialsCallback{static_cast<const BoxMaterials*>(a), callbackAt(b)};
        return true;
    case GameView::BOX_SLOTS:
        out = Ints{a ? *static_cast<const std::vector<int>*>(a) : std::vector<int>()};
        return true;
    default: return false;
    }
}

// Null means no box is open from this call: it wasn't created, or it was removed again for staying
// hidden. A type that is neither plain nor decodable is returned as created, with no show call.
BoxViewBase* BoxController::showBox(GameView::enum_BoxType type, void* a, void* b, void* c, void* d) {
    BoxViewBase* box = getGameView()->createBoxView(type, GameView::BOX_ZORDER_NORMAL);
    if (!box) return nullptr;
    BoxArgs args;
    if (isPlain(type)) {
        box->showBox();
    } else if (decodeArgs(type, a, b, c, d, args)) {
        const BoxRegistry::Entry* entry = BoxRegistry::find(type);
        if (entry && entry->show) entry->show(box, args);
        // A typed box shows itself once it has taken its arguments. One left hidden would stay in
        // the open list, where the tutorial would take it for the top box.
        if (!box->isVisible()) {
            engine::logTag(engine::LogLevel::Error, "box", "box type %d did not take its arguments: removed",
                           int(type));
            getGameView()->removeBox(box);
            return nullptr;
        }
    }
    // The guide check gets the caller's raw pointer for a shop or house, not the decoded floor
    // uid.
    if (type == GameView::BOX_SHOP || type == GameView::BOX_HOUSE) TutorialPort::get().checkGuide(a);
    else if (type == GameView::BOX_DECORATING_TYPE || type == GameView::BOX_DECORATING)
        TutorialPort::get().checkGuide(nullptr);
    return box;
}

void BoxController::closeBox(BoxViewBase* box) {
    getGameView()->removeBox(box);
    TutorialPort::get().checkGuide(nullptr);
}

void BoxController::closeAllBox() {
    getGameView()->removeAllBox();
    TutorialPort::get().checkGuide(nullptr);
}

// The box's own callback, made at once: a second wrapper round it would cost each box another.
BoxController::ButtonCallback BoxController::wrap(ButtonCallback callback, int tag) {
    // Captures the tag rather than the box or this controller. If the callback has already closed
    // its box, the lookup finds nothing and no stale pointer is touched.
    return [callback = std::move(callback), tag](void* data) {
        // A callback returning false keeps the box open and skips the guide check; an empty one
        // simply closes the box.
        if (callback && !callback(data)) return true;
        GameView* view = GameView::getInstance();
        if (BoxViewBase* box = view->getBoxByTag(tag)) view->removeBox(box);
        TutorialPort::get().checkGuide(nullptr);
        return true;
    };
}

void BoxController::showConfirmView(const std::string& text, ButtonCallback ok, ButtonCallback cancel) {
    const int tag = m_sBoxTag++;
    auto* box =
        dynamic_cast<ConfirmBoxView*>(getGameView()->createBoxView(GameView::BOX_CONFIRM, GameView::BOX_ZORDER_NORMAL));
    if (!box) {
        engine::logTag(engine::LogLevel::Error, "box", "confirm box cannot be opened");
        return;
    }
    box->setBoxTag(tag);
    // The wrapped buttons carry the same tag the box was just given; with different numbers a
    // press would not find this box.
    box->showBox(text, wrap(std::move(ok), tag), wrap(std::move(cancel), tag));
}

// Returns the tag by which the box can be looked up, or 0 on failure, which can't be mistaken for
// a tag because they count up from 999.
int BoxController::showNoticeView(const std::string& text, ButtonCallback ok) {
    const int tag = m_sBoxTag++;
    auto* box =
        dynamic_cast<ConfirmBoxView*>(getGameView()->createBoxView(GameView::BOX_CONFIRM, GameView::BOX_ZORDER_NORMAL));
    if (!box) {
        engine::logTag(engine::LogLevel::Error, "box", "notice box cannot be opened");
        return 0;
    }
    box->setBoxTag(tag);
    box->showBox(text, wrap(std::move(ok), tag));
    return tag;
}
