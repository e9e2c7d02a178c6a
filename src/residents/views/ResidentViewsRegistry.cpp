/*
 * Connects the resident figures and boxes to code that knows them only through registries and
 * ports. Each box type is registered with a factory and, where it needs arguments, an opener that
 * unpacks them and calls showBox. ResidentViewFigures turns calls on plain engine nodes into calls
 * on ResidentView, and registerResidentViews installs it together with the staffing port.
 */
#include "residents/views/ResidentViewsRegistry.h"

#include <memory>
#include <variant>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "residents/boxes/EmployResultBox.h"
#include "residents/boxes/EmployTypeBoxView.h"
#include "residents/boxes/ResidentInfoBox.h"
#include "residents/boxes/ResidentListBox.h"
#include "residents/boxes/ShopEmployBox.h"
#include "residents/boxes/ShopListBox.h"
#include "residents/ResidentController.h"
#include "residents/views/ResidentView.h"
#include "residents/views/ResidentViewPool.h"
#include "tower/ResidentInfo.h"
#include "tower/views/TowerFigures.h"

namespace {

// Produces a captureless lambda that creates a box of the given class, so a box registered this
// way needs a static create() without arguments.
template <class Box>
BoxRegistry::Factory factory() {
    return []() -> BoxViewBase* { return Box::create(); };
}

void registerBoxes() {
    BoxRegistry::add(GameView::BOX_RESIDENT_INFO, factory<ResidentInfoBox>(),
                     [](BoxViewBase* box, const BoxArgs& args) {
        // The opener runs showBox only when both the box class and the kind of argument match; on
        // a mismatch it does nothing.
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
    // These three are registered without an opener, so no arguments are unpacked for them here.
    BoxRegistry::add(GameView::BOX_RESIDENT_LIST, factory<ResidentListBox>());
    BoxRegistry::add(GameView::BOX_EMPLOY_RESULT, factory<EmployResultBox>());
    BoxRegistry::add(GameView::BOX_EMPLOY_TYPE, factory<EmployTypeBoxView>());
}

// Gives null for a null node or one that is not a ResidentView, which makes the calls below do
// nothing.
ResidentView* figure(engine::Node* node) { return dynamic_cast<ResidentView*>(node); }

// setState casts a FigureState straight to the view's state number. These checks stop the build if
// either enum is renumbered alone.
static_assert(static_cast<int>(FigureState::Room) == ResidentView::STATE_ROOM);
static_assert(static_cast<int>(FigureState::Elevator) == ResidentView::STATE_ELEVATOR);
static_assert(static_cast<int>(FigureState::Visitor) == ResidentView::STATE_VISITOR);
static_assert(static_cast<int>(FigureState::Box) == ResidentView::STATE_BOX);
static_assert(static_cast<int>(FigureState::ShopPortrait) == ResidentView::STATE_SHOP_PORTRAIT);
static_assert(static_cast<int>(FigureState::FindGame) == ResidentView::STATE_FIND_GAME);

class ResidentViewFigures final : public TowerFigures {
public:
    engine::Node* create(ResidentInfo* resident) override {
        // A resident without a configuration record gets no figure, so callers must be ready for
        // null.
        if (!resident || !resident->getCfg()) return nullptr;
        return engine::create<ResidentView>(resident);
    }
    void setState(engine::Node* view, FigureState state) override {
        if (ResidentView* v = figure(view)) v->entryState(static_cast<int>(state));
    }
    void setEnabled(engine::Node* view, bool on) override {
        if (ResidentView* v = figure(view)) v->setViewEnable(on);
    }
    void setWalkWidth(engine::Node* view, float width) override {
        if (ResidentView* v = figure(view)) v->setMaxOffsetX(width);
    }
    void addFloorTips(engine::Node* view, int floor) override {
        // The overload of addTips is chosen by the number of arguments: one is a floor number, two
        // are a resource and its count.
        if (ResidentView* v = figure(view)) v->addTips(floor);
    }
    void addRewardTips(engine::Node* view, int resource, int count) override {
        if (ResidentView* v = figure(view)) v->addTips(resource, count);
    }
    void removeTips(engine::Node* view) override {
        if (ResidentView* v = figure(view)) v->removeTips();
    }
    void initPool() override { ResidentViewPool::getInstance()->init(); }
    void disposePool() override { ResidentViewPool::getInstance()->dispose(); }
};

}  // namespace

void registerResidentViews() {
    static bool done = false;
    // Guards the box registrations only; both ports are installed again on every call.
    if (!done) {
        done = true;
        registerBoxes();
    }
    TowerFiguresPort::install(std::make_unique<ResidentViewFigures>());
    ResidentStaffingPort::install(std::make_unique<ResidentControllerStaffing>());
}
