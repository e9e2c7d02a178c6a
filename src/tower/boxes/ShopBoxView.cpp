/*
 * Shows one shop floor: the two worker posts and either the supply panel or the running sale.
 * setupPanels picks the panel from the shop's state when the box opens, and observers registered
 * by observe switch it later as a sale starts or its gold is collected. A timer redraws the sale
 * clock through refreshSale, which does nothing while the sale panel is hidden. The shop is kept
 * as a uid and looked up anew through shop(), which closes the box once the shop has gone. Button
 * clicks are handed to the shop controller, and the views then follow the notifications.
 */
#include "tower/boxes/ShopBoxView.h"

#include <map>

#include "config/GameIds.h"
#include "tower/boxes/BoxWidgets.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "tower/ControllerHelpers.h"
#include "tower/OrderInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/TowerStatus.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

constexpr int kTextBuyInLine = 21202;
constexpr int kTextSellOutLine = 21203;
constexpr FigureState kWorkerViewState = FigureState::ShopPortrait;

// Maps the names of the buttons in the content panel to their click sounds. The worker buttons are
// wired separately in init, since both post panels use the same names.
const std::map<std::string, const char*>& contentButtons() {
    static const std::map<std::string, const char*> buttons = {
        {"btn_upgrade", "btn_normal"},      {"btn_together", "btn_normal"}, {"btn_move", "btn_normal"},
        {"btn_supplyGoods", "btn_normal"},  {"btn_getMoney", "btn_normal"}, {"btn_fastOver", "btn_normal"},
        {"btn_fastOver_free", "btn_normal"}};
    return buttons;
}

const std::string& info(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

// The level is used directly as the index, and one outside the table counts as 0. With {10, 20,
// 30}, level 2 gives 30 and level 3 gives 0.
int64_t atLevel(const std::vector<int64_t>& values, int level) {
    return level >= 0 && static_cast<std::size_t>(level) < values.size() ? values[static_cast<std::size_t>(level)] : 0;
}

}  // namespace

// 3 stars of at most 12 fill 25 percent of the bar. A maximum of 0, as when the system config is
// absent, gives an empty bar.
float ShopBoxView::starPercent(int stars, int maxLevel) {
    return maxLevel > 0 ? static_cast<float>(stars) / static_cast<float>(maxLevel) * 100.0F : 0.0F;
}

bool ShopBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _bPurge = false;
    initWidgetRoot("store.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "shop box: layout store.csb missing");
        return false;
    }
    initCloseBtn();
    _content = child(_widgetRoot, "container");
    _sale = child(_content, "controlOfSell");
    _supply = child(_content, "controlOfSupply");
    _above = child(_content, "above");
    _under = child(_content, "under");
    // The panels are used unchecked from here on, so a layout without one of them must not produce
    // a box.
    if (!_content || !_sale || !_supply || !_above || !_under) {
        engine::logTag(engine::LogLevel::Error, "box", "store.csb lacks a widget it needs");
        return false;
    }
    for (ShopWorkerPostion post : {ShopWorkerPostion_Buyer, ShopWorkerPostion_Seller}) {
        // A post has one button for a worker and one for a vacancy; updatePost shows one of the
        // two. Both lead to the same controller call.
        for (const char* name : {"btn_worker", "btn_nullWorker"}) {
            if (auto* button = child<engine::ui::Widget>(getPostPanel(post), name))
                btnAddClickEventListener(
                    button,
                    [this, post](engine::ui::Widget*) {
                    // The shop is looked up at the moment of the click, because the listener lives
                    // longer than one showing. The post is captured by value, so each button keeps
                    // its own.
                    if (ShopInfo* s = shop(); s && Controllers::shop) Controllers::shop->clickResident(this, s, post);
                    },
                    "btn_normal", true);
        }
    }
    for (const auto& [name, sound] : contentButtons()) {
        if (auto* button = child<engine::ui::Widget>(_content, name.c_str()))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onContentButton(sender); }, sound, true);
    }
    startTimer();
    return true;
}

// Tells the buttons apart by widget name. The lookup comes first, so a click after the shop has
// gone closes the box and does nothing else.
void ShopBoxView::onContentButton(engine::ui::Widget* sender) {
    ShopController* c = Controllers::shop;
    if (!c || !sender) return;
    ShopInfo* s = shop();
    if (!s) return;
    const std::string& name = sender->name();
    if (name == "btn_upgrade") c->clickShopManage(s);
    else if (name == "btn_together") c->clickCooperateShop(this, s);
    else if (name == "btn_move") c->clickMoveFloor(this, s);
    else if (name == "btn_supplyGoods") c->clickStartSell(this, s);
    else if (name == "btn_fastOver") c->clickFastSell(this, s);
    else if (name == "btn_getMoney") c->clickReceiveGolds(this, s);
}

// A plain lookup without side effects, unlike shop(), which closes the box when nothing is found.
ShopInfo* ShopBoxView::getShop() const { return towerctl::floorByUid<ShopInfo>(_shopUid); }

ShopInfo* ShopBoxView::shop() { return subjectOrClose(getShop()); }

void ShopBoxView::closeBox() {
    // The timer is stopped before the base class closes the box, so no tick redraws a box that is
    // being closed. showBox starts it again.
    stopTimer();
    BoxViewBase::closeBox();
}

void ShopBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

void ShopBoxView::showBox(int floorUid) {
    _shopUid = floorUid;
    // getShop is used here because the box is not open yet, so a failed lookup should only be
    // logged and not lead to closing.
    ShopInfo* s = getShop();
    if (!s) {
        engine::logTag(engine::LogLevel::Error, "box", "shop box shown without a shop");
        return;
    }
    BoxViewBase::showBox();
    setupPanels();
    startTimer();
    if (engine::Node* title = child(_content, "lb_title_store")) {
        // The box can be shown for another floor, so the earlier name and icon are taken off
        // first.
        title->removeAllChildren();
        FloorCfg* cfg = s->getFloorCfg();
        engine::Sprite* name = cfg ? ViewHelper::getBoxFloorNameView(static_cast<unsigned long>(cfg->id)) : nullptr;
        if (name) title->addChild(name);
        if (engine::Sprite* icon = cfg ? ViewHelper::getIndustryIcon(cfg->industry) : nullptr) {
            // The anchor is the middle of the icon's right edge, which places the icon directly
            // left of the centred name. With a name 120 wide, that edge lies at x = -60; without a
            // name it lies at 0.
            icon->setAnchor({1, 0.5F});
            icon->setPosition(name ? -0.5F * name->contentSize().width : 0.0F, icon->position().y);
            title->addChild(icon);
        }
    }
}

void ShopBoxView::setupPanels() {
    ShopInfo* s = shop();
    if (!s) return;
    // Both panels start hidden so that what an earlier showing left visible cannot remain beside
    // the chosen one.
    _sale->setVisible(false);
    _supply->setVisible(false);
    const ShopState state = s->getState();
    // A finished sale still belongs to the sale panel, because its gold has yet to be collected
    // there.
    if (state == ShopState::Selling || state == ShopState::Finished) {
        // Must be set before showSalePanel, whose refresh chooses between the paid and the free
        // fast-sale button by this flag.
        _freeFastSell = Controllers::shop && Controllers::shop->checkAdsFastSell(s);
        showSalePanel();
    } else {
        showSupplyPanel();
    }
    updatePosts();
    observe(s);
}

void ShopBoxView::showSalePanel() {
    _supply->setVisible(false);
    _sale->setVisible(true);
    // Has to come after the panel is made visible, as refreshSale returns at once for a hidden
    // panel. It also spares the player stale values until the next tick.
    refreshSale();
}

void ShopBoxView::showSupplyPanel() {
    ShopInfo* s = shop();
    if (!s) return;
    _sale->setVisible(false);
    _supply->setVisible(true);
    // The total time is a preview of the coming sale, so it is written once here and not on the
    // timer.
    setText(_supply, "lb_num_sellTime", Utils::timeSplit(static_cast<long>(s->getSellTotalTime())));
}

void ShopBoxView::observe(ShopInfo* subject) {
    auto* nm = NotificationManager::getInstance();
    // Drops this box's earlier registrations first. Otherwise showing the box again would run each
    // reaction twice and leave it listening to the previous shop.
    nm->removeObserverAll(this);
    auto* shops = nm->getImpl(ShopStatus_StartSell);
    // Wraps a reaction without arguments in the callback type of the shop channel. The reaction is
    // copied into the stored callback, because the local one ends with this function.
    auto on = [&](ShopStatus code, std::function<void()> react) {
        shops->addObserver(
            code, [react](const ShopStatus&, FloorInfoBase*, const ShopEvent&) { react(); }, this, subject,
            PRIORITY_NORMAL);
    };
    // Finishing only refreshes the sale panel, where the collect button replaces the fast sale.
    // The panel itself changes at the start of a sale and when the gold is received.
    on(ShopStatus_SellFinished, [this] { refreshSale(); });
    on(ShopStatus_StartSell, [this] { showSalePanel(); });
    on(ShopStatus_ReceiveGold, [this] { showSupplyPanel(); });
    // Workers, the shop level and the exhibition are treated alike: each of these events redraws
    // both posts.
    for (ShopStatus code :
         {ShopStatus_FireWorker, ShopStatus_HireWorker, ShopStatus_Upgraded, ShopStatus_ExhibitionUpgraded})
        on(code, [this] { updatePosts(); });
    // Registered with a null subject, unlike the shop events, since the sender here is the
    // resident record and not this shop. A resident who leaves may have held one of the posts.
    nm->getImpl(HRStatus_Expelled)
        ->addObserver(
            HRStatus_Expelled, [this](const HRStatus&, HumanResourceInfo*, const HREvent&) { updatePosts(); }, this,
            nullptr, PRIORITY_NORMAL);
    nm->getImpl(BuildingStatus_Redecorated)
        ->addObserver(
            BuildingStatus_Redecorated,
            [this](const BuildingStatus&, BuildingInfo*, const BuildingEvent&) {
        // A redecoration closes the box instead of updating it.
        if (Controllers::box) Controllers::box->closeBox(this);
            },
            this, nullptr, PRIORITY_NORMAL);
}

void ShopBoxView::updatePosts() {
    ShopInfo* s = shop();
    if (!s) return;
    updatePost(s, ShopWorkerPostion_Buyer);
    updatePost(s, ShopWorkerPostion_Seller);
}

// Redraws one post. It first puts everything into the state of an empty post and then adds the
// worker's parts, so nothing of a former worker is left when the post falls vacant.
void ShopBoxView::updatePost(ShopInfo* subject, ShopWorkerPostion post) {
    engine::Node* panel = getPostPanel(post);
    ResidentInfo* worker = subject->getWorker(post);
    FloorCfg* cfg = subject->getFloorCfg();
    const int level = subject->getShopLevel();
    const bool buyIn = post == ShopWorkerPostion_Buyer;
    const int64_t value = buyIn ? subject->getSellCostGoodsCount() : subject->getSellReceiveGoldCount();
    const int64_t base = cfg ? atLevel(buyIn ? cfg->goods : cfg->gold, level) : 0;
    // Turned round for each post so that an advantage is positive. A buyer who lowers the goods
    // from 100 to 90 gives 10; a seller who raises the gold from 100 to 120 gives 20.
    const int64_t difference = buyIn ? base - value : value - base;
    const int percent = buyIn ? subject->getSellReduceGoodsAddition() : subject->getSellReceiveGoldAddition();

    setText(panel, "lb_numOfItem", std::to_string(value));
    showChild(panel, "textOfImformation", worker == nullptr);
    showChild(panel, "imformationOfItem", worker != nullptr);
    showChild(panel, "icoOfCrownGold", false);
    showChild(panel, "icoOfCrownSilvery", false);
    setBar(panel, "bar_star", 0);
    showChild(panel, "bgOfStar", worker != nullptr);
    showChild(panel, "btn_worker", worker != nullptr);
    showChild(panel, "btn_nullWorker", worker == nullptr);
    engine::Node* figure = child(panel, "ico_employee");
    if (figure) figure->removeAllChildren();
    if (!worker) return;

    // The format already contains the sign, so the percentage goes in without its own: -10 for the
    // buyer prints as (-10%) and not as (--10%).
    std::string line = formatText(buyIn ? "%s%d(-%d%%)" : "%s%d(+%d%%)",
                                  {info(buyIn ? kTextBuyInLine : kTextSellOutLine), static_cast<long>(difference),
                                   percent < 0 ? -percent : percent});
    if (line.size() > 127) line.resize(127);
    setText(child(panel, "imformationOfItem"), "lb_numOfResult", line);
    // At most one crown shows, and the dream job outranks the dream industry. Both were hidden
    // above.
    if (worker->getIsDreamJob()) showChild(panel, "icoOfCrownGold", true);
    else if (worker->getIsDreamIndustry()) showChild(panel, "icoOfCrownSilvery", true);
    const ResidentCfg* rc = worker->getResidentCfg();
    // The stars are those for this post, so the same resident can show different bars as buyer and
    // as seller.
    const int stars = rc ? (buyIn ? rc->buyer : rc->seller) : 0;
    setBar(panel, "bar_star", starPercent(stars, Configures::system ? Configures::system->residentMaxLevel : 0));
    if (figure) {
        if (engine::Node* view = boxwidgets::residentFigure(worker, kWorkerViewState)) figure->addChild(view);
    }
}

void ShopBoxView::onTimer(void*) { refreshSale(); }

// Called by the timer, by the end of a sale and by showSalePanel. A hidden panel means no sale on
// display, so the tick ends before the shop is even looked up.
void ShopBoxView::refreshSale() {
    if (!_sale || !_sale->isVisible()) return;
    ShopInfo* s = shop();
    if (!s) return;
    OrderInfo* order = s->getOrder();
    const ShopState state = s->getState();
    // Without an order the clock and the texts keep their last values, while the buttons below
    // still follow the state.
    if (order) {
        // Progress is a fraction, scaled to percent for the bar. At 0.25 the bar shows 25 and the
        // hand stands a quarter of the way along the track.
        const float progress = order->getSellProgress();
        setBar(_sale, "bar_clock", progress * 100.0F);
        engine::Node* track = child(_sale, "bg_hand");
        if (engine::Node* hand = child(_sale, "ico_hand"); hand && track)
            hand->setPosition(track->contentSize().width * progress, hand->position().y);
        setText(_sale, "lb_num_timeLeft", Utils::timeSplit(static_cast<long>(order->getSellLeftTime())));
        setText(_sale, "lb_num_diamond", std::to_string(order->getFastSellCostDiamondCount()));
    }
    // The conditions exclude each other: while selling, one of the two fast-sale buttons shows;
    // when finished, only the collect button; in other states, none.
    showChild(_sale, "btn_fastOver", state == ShopState::Selling && !_freeFastSell);
    showChild(_sale, "btn_fastOver_free", state == ShopState::Selling && _freeFastSell);
    showChild(_sale, "btn_getMoney", state == ShopState::Finished);
}
