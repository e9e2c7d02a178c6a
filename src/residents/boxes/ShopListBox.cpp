/*
 * Lets one resident be given a shop post, or the free row be picked instead. Showing the box
 * stores the resident's id and selects the check_all tab, which orders the tower's shops for that
 * resident, filters them by industry and reloads the table. Rows are floor uids, with 0 for the
 * free row, and each shop is looked up again when its row is drawn or touched. A touch is resolved
 * by the point where the finger was lifted: the post holder under it decides which post is passed
 * to the resident controller.
 */
#include "residents/boxes/ShopListBox.h"

#include <algorithm>

#include "config/CheckedMap.h"
#include "engine/Log.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "residents/ResidentController.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/views/ResidentView.h"
#include "tower/BuildingInfo.h"
#include "tower/ShopInfo.h"
#include "tower/TowerModel.h"

const std::vector<std::string>& ShopListBox::TABS() { return residentbox::industryTabs(); }

namespace {
struct PostHolder {
    const char* name;
    ShopWorkerPostion post;
};
// One table serves both fillRow and tableCellTouched, so the holder drawn for a post is also the
// one tested for a touch on it. The names must match the nodes in the row template.
constexpr PostHolder kPosts[] = {{"container_buy", ShopWorkerPostion_Buyer},
                                 {"container_sell", ShopWorkerPostion_Seller}};
}  // namespace

bool ShopListBox::init() {
    if (!BoxViewBase::init()) return false;
    if (!initTableBox("storeAllot.csb", TABS(), true)) return false;
    setName("TabView");
    return true;
}

void ShopListBox::showBox(int residentId) {
    _residentId = residentId;
    if (!residentbox::hiredResident(residentId)) {
        engine::logTag(engine::LogLevel::Error, "box", "shop choice shown without a hired resident");
        return;
    }
    BoxViewBase::showBox();
    if (engine::ui::CheckBox* all = findTab("check_all")) onTabSelected(all);
}

ResidentInfo* ShopListBox::resident() { return subjectOrClose(residentbox::hiredResident(_residentId)); }

std::vector<ShopInfo*> ShopListBox::getShown() const {
    std::vector<ShopInfo*> shown;
    // Uid 0 gives null without a lookup. A shop that has gone also gives null, so positions stay
    // in step with the rows.
    for (int uid : _shown) shown.push_back(uid ? residentbox::shopByUid(uid) : nullptr);
    return shown;
}

// Packs the ordering rules into one number per shop. A dream job match outweighs a dream industry
// match, which outweighs the worker count, and the configuration id settles the rest as long as
// ids stay below 10,000,000. A null resident simply earns neither bonus.
std::vector<ShopInfo*> ShopListBox::sortShopList(const std::vector<ShopInfo*>& shops, const ResidentInfo* resident) {
    const ResidentCfg* r = resident ? resident->getCfg() : nullptr;
    std::vector<std::pair<long long, ShopInfo*>> keyed;
    for (ShopInfo* shop : shops) {
        const FloorCfg* cfg = shop->getFloorCfg();
        // Stops the whole sort when a shop has no configuration. onTabSelected relies on this when
        // it reads the industry of each sorted shop without a check of its own.
        if (!cfg) throw std::out_of_range(kCfgKeyNotFound);
        // Fewer workers give a larger key. With configuration id 1203 and one worker this is
        // 10,001,203; if the shop is the dream job and in the dream industry as well, the key ends
        // at 6,010,001,203.
        long long key = (2LL - shop->getWorkerCount()) * 10'000'000LL + cfg->id;
        if (r && cfg->id == r->dream_job) key += 5'000'000'000LL;
        if (r && cfg->industry == r->dream_industry) key += 1'000'000'000LL;
        keyed.emplace_back(key, shop);
    }
    // Highest key first, so among otherwise equal shops the larger configuration id leads. Equal
    // keys keep the order of the input.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ShopInfo*> sorted;
    for (const auto& [key, shop] : keyed) sorted.push_back(shop);
    return sorted;
}

void ShopListBox::onTabSelected(engine::ui::CheckBox* tab) {
    ResidentInfo* r = resident();
    // The resident is checked before the tab changes, because resident() closes the box when it
    // finds nobody.
    if (!r) return;
    selectTab(tab);
    const int industry = residentbox::tabIndustry(tab->name());
    // Drops the old rows and puts the free row at index 0. It passes every tab and is there even
    // when no building is loaded.
    _shown.assign(1, 0);
    if (TowerModel::building) {
        // Filtering after the sort keeps the shops in their order.
        for (ShopInfo* shop : sortShopList(TowerModel::building->getShopList(), r))
            if (industry == 0 || shop->getFloorCfg()->industry == industry) _shown.push_back(shop->getUid());
    }
    _table->reload();
}

int ShopListBox::numberOfCellsInTableView(engine::TableView*) { return static_cast<int>(_shown.size()); }

void ShopListBox::fillRow(engine::ui::Widget* row, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size()) return;
    const int uid = _shown[static_cast<std::size_t>(index)];
    ShopInfo* shop = uid ? residentbox::shopByUid(uid) : nullptr;
    // A shop that has gone since the list was made leaves its row untouched; only uid 0 may go on
    // with a null shop.
    if (uid && !shop) return;
    // Exactly one of the two looks is visible, so a row filled before as the other kind is
    // switched over.
    if (auto* free = residentbox::find<engine::Node>(row, "item_free")) free->setVisible(shop == nullptr);
    if (auto* normal = residentbox::find<engine::Node>(row, "item_normal")) normal->setVisible(shop != nullptr);
    if (!shop) return;
    const FloorCfg* cfg = shop->getFloorCfg();
    if (auto* holder = residentbox::find<engine::Node>(row, "container_size")) {
        // Without this, filling the same row again would stack a second picture on the first.
        holder->removeAllChildren();
        if (engine::Sprite* picture = ViewHelper::getFloorImg(cfg->id)) {
            const engine::Size target = holder->contentSize();
            const engine::Size size = picture->contentSize();
            picture->setAnchor({0.0F, 0.0F});
            picture->setPosition(0.0F, 0.0F);
            // Each axis is scaled by itself to fill the holder: a 200 by 100 picture in a 100 by
            // 100 holder gets 0.5 and 1.0. The test keeps an empty picture from causing a division
            // by zero.
            if (size.width > 0 && size.height > 0)
                picture->setScale(target.width / size.width, target.height / size.height);
            holder->addChild(picture);
        }
    }
    residentbox::setIndustryIcon(residentbox::find<engine::Node>(row, "ico_name_store"), cfg->industry);
    if (auto* name = residentbox::find<engine::ui::Text>(row, "lb_name")) name->setText(cfg->name);
    for (const auto& p : kPosts) {
        auto* holder = residentbox::find<engine::ui::Widget>(row, p.name);
        if (!holder) continue;
        holder->setTag(index);
        // The holder takes no touches itself; tableCellTouched finds the post from the lift point.
        holder->setTouchEnabled(false);
        fillPost(holder, shop->getWorker(p.post), p.post);
    }
}

void ShopListBox::fillPost(engine::Node* holder, ResidentInfo* worker, int post) {
    if (auto* worked = residentbox::find<engine::Node>(holder, "case_worker")) worked->setVisible(worker != nullptr);
    auto* figure = residentbox::find<engine::Node>(holder, "ico_employee");
    // Cleared before the worker check, so a post that has become empty does not keep the previous
    // figure.
    if (figure) figure->removeAllChildren();
    if (!worker || !worker->getCfg()) return;
    residentbox::addResidentView(figure, worker, ResidentView::STATE_BOX, 0.6F);
    const ResidentCfg* cfg = worker->getCfg();
    // The stars show the skill that this post uses: the seller value for the seller post, the
    // buyer value otherwise.
    residentbox::setStars(residentbox::find<engine::ui::LoadingBar>(holder, "bar_star"),
                          post == ShopWorkerPostion_Seller ? cfg->seller : cfg->buyer);
    residentbox::showCrowns(residentbox::find<engine::Node>(holder, "icoOfCrownGold"),
                            residentbox::find<engine::Node>(holder, "icoOfCrownSilver"), worker);
}

void ShopListBox::tableCellTouched(engine::TableView* table, engine::TableCell* cell) {
    if (!cell || !Controllers::resident) return;
    const int index = cell->index();
    // resident() is asked last because it can close the box, which a bad index should not do.
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size() || !resident()) return;
    const int uid = _shown[static_cast<std::size_t>(index)];
    // The free row needs no lift point: the controller gets a null shop and no post.
    if (uid == 0) {
        Controllers::resident->clickSelectResidentToPostion(this, nullptr, ShopWorkerPostion_None);
        return;
    }
    // A shop redecorated since the list was made takes nobody.
    ShopInfo* shop = residentbox::shopByUid(uid);
    if (!shop) return;
    // Only a BoxTableView knows where the touch ended, which is why init asks for one.
    auto* boxTable = dynamic_cast<BoxTableView*>(table);
    engine::Node* row = cell->childByTag(kRowTag);
    if (!boxTable || !row) return;
    const engine::Vec2 end = boxTable->getTouchEndPoint();
    // The first holder containing the point wins, and lifting the finger outside both holders does
    // nothing.
    for (const auto& p : kPosts) {
        engine::Node* holder = residentbox::find<engine::Node>(row, p.name);
        if (holder && ViewHelper::getNodeWorldRect(holder).contains(end)) {
            Controllers::resident->clickSelectResidentToPostion(this, shop, p.post);
            return;
        }
    }
}
