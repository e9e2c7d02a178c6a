#include "framework/BoxController.h"

#include <cstring>

#include "engine/Log.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Tutorial.h"

int BoxController::m_sBoxTag = 999;

namespace {
BoxCallback callbackAt(void* p) { return p ? *static_cast<const BoxCallback*>(p) : BoxCallback(); }
int intAt(void* p) { return p ? *static_cast<const int*>(p) : 0; }
}  // namespace

void BoxController::init(const std::function<void(int)>& done) {
    ControllerBase::init([done](int code) { done(code); });
}

bool BoxController::isPlain(GameView::enum_BoxType type) {
    switch (type) {
    case 1003: case 1009: case 1011: case 1012: case 1013: case 1014: case 1015: case 1017: case 1018:
    case 1020: case 1021: case 1022: case 1025: case 1026: case 1028: case 1033: case 1035: case 1036:
    case 1038: case 1039: case 1040: case 1041: case 1051:
        return true;
    default:
        return false;
    }
}

bool BoxController::decodeArgs(GameView::enum_BoxType type, void* a, void* b, void* c, void* d, BoxArgs& out) {
    using namespace box_args;
    switch (type) {
    case 1001: case 1005: case 1032:
        out = Floor{intAt(a)};
        return true;
    case 1002:
        out = Materials{static_cast<const BoxMaterials*>(a), b ? *static_cast<const std::uint64_t*>(b) : 0,
                        callbackAt(c), callbackAt(d)};
        return true;
    case 1004:
        // The decorating type travels as the pointer value itself.
        out = DecorateType{static_cast<long>(reinterpret_cast<std::intptr_t>(a))};
        return true;
    case 1006:
        out = TextCallbacks{a ? *static_cast<const std::string*>(a) : std::string(), callbackAt(b), callbackAt(c)};
        return true;
    case 1029:
        out = TextCallbacks{a ? std::string(static_cast<const char*>(a)) : std::string(), callbackAt(b),
                            callbackAt(c)};
        return true;
    case 1007: case 1024: case 1031:
        out = Int{intAt(a)};
        return true;
    case 1008:
        out = ShopPost{intAt(a), intAt(b)};
        return true;
    case 1010:
        out = Resident{intAt(a)};
        return true;
    case 1016:
        out = Shop{intAt(a)};
        return true;
    case 1019:
        out = Store{intAt(a), intAt(b) != 0};
        return true;
    case 1023:
        out = Callbacks{callbackAt(a), callbackAt(b)};
        return true;
    case 1030:
        out = Flag{false};
        return true;
    case 1034:
        out = MaterialsCallback{static_cast<const BoxMaterials*>(a), callbackAt(b)};
        return true;
    case 1037:
        out = Ints{a ? *static_cast<const std::vector<int>*>(a) : std::vector<int>()};
        return true;
    default:
        return false;
    }
}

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
    if (type == GameView::BOX_SHOP || type == GameView::BOX_HOUSE)
        TutorialPort::get().checkGuide(a);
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

std::function<void(void*)> BoxController::wrap(const ButtonCallback& callback, int tag) {
    return [callback, tag](void* data) {
        if (callback && !callback(data)) return;
        GameView* view = GameView::getInstance();
        if (BoxViewBase* box = view->getBoxByTag(tag)) view->removeBox(box);
        TutorialPort::get().checkGuide(nullptr);
    };
}

void BoxController::showConfirmView(const std::string& text, const ButtonCallback& ok, const ButtonCallback& cancel) {
    const int tag = m_sBoxTag++;
    auto* box = dynamic_cast<ConfirmBoxView*>(getGameView()->createBoxView(GameView::BOX_CONFIRM,
                                                                           GameView::BOX_ZORDER_NORMAL));
    if (!box) {
        engine::logTag(engine::LogLevel::Error, "box", "confirm box cannot be opened");
        return;
    }
    box->setBoxTag(tag);
    auto okWrap = wrap(ok, tag);
    auto cancelWrap = wrap(cancel, tag);
    box->showBox(
        text, [okWrap](void* p) { okWrap(p); return true; }, [cancelWrap](void* p) { cancelWrap(p); return true; });
}

int BoxController::showNoticeView(const std::string& text, const ButtonCallback& ok) {
    const int tag = m_sBoxTag++;
    auto* box = dynamic_cast<ConfirmBoxView*>(getGameView()->createBoxView(GameView::BOX_CONFIRM,
                                                                           GameView::BOX_ZORDER_NORMAL));
    if (!box) {
        engine::logTag(engine::LogLevel::Error, "box", "notice box cannot be opened");
        return 0;
    }
    box->setBoxTag(tag);
    auto okWrap = wrap(ok, tag);
    box->showBox(text, [okWrap](void* p) { okWrap(p); return true; });
    return tag;
}
