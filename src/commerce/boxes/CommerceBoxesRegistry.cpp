/*
 * Ties each box type to a factory and, where the box takes arguments, to a function that unpacks
 * them and calls the matching showBox() overload.
 */
#include "commerce/boxes/CommerceBoxesRegistry.h"

#include <algorithm>
#include <variant>

#include "commerce/boxes/DailyRewardBoxView.h"
#include "commerce/boxes/GiftBox.h"
#include "commerce/boxes/StoreBox.h"
#include "framework/BoxArgs.h"
#include "framework/GameView.h"

namespace {

// The default null show suits boxes whose showBox() takes no arguments.
template <class Box>
void addBox(GameView::enum_BoxType type, BoxRegistry::Show show = nullptr) {
    if (BoxRegistry::find(type)) return;
    BoxRegistry::add(
        type, [] { return static_cast<BoxViewBase*>(Box::create()); }, std::move(show));
}

}  // namespace

void registerCommerceBoxes() {
    // Both the box's class and the argument alternative must match; otherwise the function returns
    // without showing the box.
    addBox<StoreBox>(GameView::BOX_STORE, [](BoxViewBase* box, const BoxArgs& args) {
        auto* store = dynamic_cast<StoreBox*>(box);
        const auto* at = std::get_if<box_args::Store>(&args);
        if (store && at) store->showBox(at->page, at->flag);
    });
    addBox<GiftBox>(GameView::BOX_GIFT);
    addBox<RechargeTipsBox>(GameView::BOX_RECHARGE_TIPS, [](BoxViewBase* box, const BoxArgs& args) {
        auto* prompt = dynamic_cast<RechargeTipsBox*>(box);
        // The two callbacks travel with the text, first for OK and second for cancel.
        const auto* at = std::get_if<box_args::TextCallbacks>(&args);
        if (prompt && at) prompt->showBox(at->text, at->first, at->second);
    });
    addBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD);
}
