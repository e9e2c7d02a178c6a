#include "residents/views/ResidentViewsRegistry.h"

#include <algorithm>
#include <variant>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "residents/boxes/EmployResultBox.h"
#include "residents/boxes/EmployTypeBoxView.h"
#include "residents/boxes/ResidentInfoBox.h"
#include "residents/boxes/ResidentListBox.h"
#include "residents/boxes/ShopEmployBox.h"
#include "residents/boxes/ShopListBox.h"
#include "residents/ResidentInfo.h"
#include "residents/views/ResidentView.h"
#include "residents/views/ResidentViewPool.h"
#include "tower/ControllerLinks.h"
#include "tower/views/TowerViewLinks.h"

namespace {

template <class Box>
BoxRegistry::Factory factory() {
    return []() -> BoxViewBase* { return Box::create(); };
}

void registerBoxes() {
    BoxRegistry::add(GameView::BOX_RESIDENT_INFO, factory<ResidentInfoBox>(), [](BoxViewBase* box, const BoxArgs& args) {
        auto* info = dynamic_cast<ResidentInfoBox*>(box);
        const auto* id = std::get_if<box_args::Int>(&args);
        if (info && id) info->showBox(id->value);
    });
    BoxRegistry::add(GameView::BOX_SHOP_EMPLOY, factory<ShopEmployBox>(), [](BoxViewBase* box, const BoxArgs& args) {
        auto* employ = dynamic_cast<ShopEmployBox*>(box);
        const auto* post = std::get_if<box_args::ShopPost>(&args);
        if (employ && post) employ->showBox(post->shopUid, post->post);
    });
    BoxRegistry::add(GameView::BOX_SHOP_LIST, factory<ShopListBox>(), [](BoxViewBase* box, const BoxArgs& args) {
        auto* list = dynamic_cast<ShopListBox*>(box);
        const auto* resident = std::get_if<box_args::Resident>(&args);
        if (list && resident) list->showBox(resident->residentId);
    });
    BoxRegistry::add(GameView::BOX_RESIDENT_LIST, factory<ResidentListBox>());
    BoxRegistry::add(GameView::BOX_EMPLOY_RESULT, factory<EmployResultBox>());
    BoxRegistry::add(GameView::BOX_EMPLOY_TYPE, factory<EmployTypeBoxView>());
}

ResidentView* figure(engine::Node* node) { return dynamic_cast<ResidentView*>(node); }

void linkTowerViews() {
    auto& links = TowerViewLinks::get();
    links.createResidentView = [](ResidentInfo* resident) -> engine::Node* {
        if (!resident || !resident->getCfg()) return nullptr;
        return engine::create<ResidentView>(resident);
    };
    links.setResidentState = [](engine::Node* view, int state) {
        if (ResidentView* v = figure(view)) v->entryState(state);
    };
    links.setResidentViewEnable = [](engine::Node* view, bool on) {
        if (ResidentView* v = figure(view)) v->setViewEnable(on);
    };
    links.setResidentWalkWidth = [](engine::Node* view, float width) {
        if (ResidentView* v = figure(view)) v->setMaxOffsetX(width);
    };
    links.addFloorTips = [](engine::Node* view, int floor) {
        if (ResidentView* v = figure(view)) v->addTips(floor);
    };
    links.addRewardTips = [](engine::Node* view, int resource, int count) {
        if (ResidentView* v = figure(view)) v->addTips(resource, count);
    };
    links.removeTips = [](engine::Node* view) {
        if (ResidentView* v = figure(view)) v->removeTips();
    };
    links.initResidentPool = [] { ResidentViewPool::getInstance()->init(); };
    links.disposeResidentPool = [] { ResidentViewPool::getInstance()->dispose(); };
}

}  // namespace

void registerResidentViews() {
    static bool done = false;
    if (!done) {
        done = true;
        registerBoxes();
    }
    linkTowerViews();
    ControllerLinks::get().showEmployAnimation = [](BoxViewBase* box) {
        // A rewarded ad may report after the player closed the box; the candidates then wait
        // for the next recruitment tap.
        const auto& open = GameView::getInstance()->getBoxList();
        if (std::find(open.begin(), open.end(), box) == open.end()) return;
        if (auto* types = dynamic_cast<EmployTypeBoxView*>(box)) types->showAnimation();
    };
}
