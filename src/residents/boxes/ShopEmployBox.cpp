/*
 * Offers the residents as candidates for one post of one shop. Showing the box stores the shop uid
 * and the post, then selects the check_all tab, which sorts the residents, keeps those who pass
 * the tab's industry and reloads the table. Rows are kept as configuration ids rather than
 * pointers and are looked up again when drawn or touched, so a resident who has gone in the
 * meantime comes back as null. A touched row goes to the shop controller together with the box.
 */
#include "residents/boxes/ShopEmployBox.h"

#include <list>

#include "engine/Log.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "residents/HumanResourceInfo.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/boxes/ResidentSorter.h"
#include "residents/views/ResidentView.h"
#include "tower/BuildingInfo.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/TowerModel.h"

const std::vector<std::string>& ShopEmployBox::TABS() { return residentbox::industryTabs(); }

namespace {
constexpr int kShortTower = 9;
}

bool ShopEmployBox::init() {
    if (!BoxViewBase::init()) return false;
    if (!initTableBox("jobAllot.csb", TABS(), false)) return false;
    _table->setName("TabView");
    return true;
}

// Both values are stored before the check because getShop looks the shop up by _shopUid. Without a
// shop the box logs an error and is not opened.
void ShopEmployBox::showBox(int shopUid, int post) {
    _shopUid = shopUid;
    _post = post;
    if (!getShop()) {
        engine::logTag(engine::LogLevel::Error, "box", "shop post box shown without a shop");
        return;
    }
    BoxViewBase::showBox();
    // Selecting the tab is what fills the rows.
    if (engine::ui::CheckBox* all = findTab("check_all")) onTabSelected(all);
}

ShopInfo* ShopEmployBox::getShop() const { return residentbox::shopByUid(_shopUid); }

ShopInfo* ShopEmployBox::shop() { return subjectOrClose(getShop()); }

std::vector<ResidentInfo*> ShopEmployBox::getShown() const {
    std::vector<ResidentInfo*> shown;
    // A null is kept in the list, so position i here still matches row i of the table.
    for (int id : _shown) shown.push_back(residentbox::hiredResident(id));
    return shown;
}

std::vector<ResidentInfo*> ShopEmployBox::sortResidentList() const {
    std::list<ResidentInfo*> list;
    if (HumanResourceInfo* model = residentbox::hr())
        for (const auto& [id, resident] : model->residents) list.push_back(resident.get());
    ShopInfo* shop = getShop();
    FloorCfg* floor = shop ? shop->getFloorCfg() : nullptr;
    // The 0 only fills the variable: without a floor configuration the sorter receives null for
    // the industry as well.
    IndustryType industry = static_cast<IndustryType>(floor ? floor->industry : 0);
    const int floors = TowerModel::building ? TowerModel::building->getFloorCount() : 0;
    // Up to nine floors, having no job is the first key; from the tenth floor on, dream job and
    // dream industry come before it. No loaded building counts as 0 floors and takes the first
    // order.
    const std::vector<ResidentSorterType> keys =
        floors <= kShortTower
            ? std::vector<ResidentSorterType>{ResidentSorterType_NoJob, ResidentSorterType_DreamJob,
                                              ResidentSorterType_DreamIndustry, ResidentSorterType_CfgId}
            : std::vector<ResidentSorterType>{ResidentSorterType_DreamJob, ResidentSorterType_DreamIndustry,
                                              ResidentSorterType_NoJob, ResidentSorterType_CfgId};
    ResidentSorter::getInstance()->sort(list, keys, floor, floor ? &industry : nullptr);
    return {list.begin(), list.end()};
}

void ShopEmployBox::onTabSelected(engine::ui::CheckBox* tab) {
    if (!shop()) return;
    selectTab(tab);
    const int industry = residentbox::tabIndustry(tab->name());
    _shown.clear();
    // Industry 0 lets everyone through; for a tab of industry 3 only residents with dream_industry
    // 3 stay, still in sorted order.
    for (ResidentInfo* resident : sortResidentList())
        if (industry == 0 || resident->getCfg()->dream_industry == industry) _shown.push_back(resident->getCfgId());
    // _shown must be complete by now, since the row count and fillRow both read it.
    _table->reload();
    _table->setContentOffset({0.0F, _table->minOffset()});
}

int ShopEmployBox::numberOfCellsInTableView(engine::TableView*) { return static_cast<int>(_shown.size()); }

void ShopEmployBox::fillRow(engine::ui::Widget* row, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size()) return;
    ResidentInfo* resident = residentbox::hiredResident(_shown[static_cast<std::size_t>(index)]);
    if (!resident) return;
    // The row template holds both looks; this box has no free row, so the normal one is shown for
    // every resident.
    if (auto* free = residentbox::find<engine::Node>(row, "item_free")) free->setVisible(false);
    if (auto* normal = residentbox::find<engine::Node>(row, "item_normal")) normal->setVisible(true);
    residentbox::fillResidentRow(row, resident, "icoOfCrownSilver");
}

void ShopEmployBox::tableCellTouched(engine::TableView*, engine::TableCell* cell) {
    if (!cell || !Controllers::shop) return;
    const int index = cell->index();
    // shop() stands last because it can close the box; an index out of range returns before that.
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size() || !shop()) return;
    // A resident expelled since the list was made is not put anywhere.
    if (ResidentInfo* resident = residentbox::hiredResident(_shown[static_cast<std::size_t>(index)]))
        Controllers::shop->clickSelectResidentToPostion(this, resident);
}
