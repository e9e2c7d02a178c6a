/*
 * Lists the hired residents under an industry tab and shows how many beds they take. Opening, tab
 * choice, the sort button and notifications all go through onCheckboxClick, which sorts, filters
 * into _shown and reloads the table; the table callbacks then read _shown by index. The pointers
 * in _shown belong to the model, so the list has to be rebuilt when residents come or go, and the
 * observers added in showBox do that.
 */
#include "residents/boxes/ResidentListBox.h"

#include <algorithm>
#include <cstdio>

#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "residents/HumanResourceInfo.h"
#include "residents/ResidentController.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/views/ResidentView.h"

const std::vector<std::string>& ResidentListBox::TABS() { return residentbox::industryTabs(); }

bool ResidentListBox::init() {
    if (!BoxViewBase::init()) return false;
    // This sets _root and _table, which the lines below use, so a failure must end init here.
    if (!initTableBox("allEmployee.csb", TABS(), false)) return false;
    _table->setName("TabView");
    _bedBar = residentbox::find<engine::ui::LoadingBar>(_root, "bar_bed");
    _bedLabel = residentbox::find<engine::ui::Text>(_root, "lb_num_bed");
    for (const char* name : {"btn_sort", "btn_recurit"}) {
        if (auto* button = residentbox::find(_root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    }
    return true;
}

void ResidentListBox::showBox() {
    BoxViewBase::showBox();
    // Opening starts on check_all with direction true, whatever tab or order was in use before.
    onCheckboxClick(findTab("check_all"), true);
    updateBedProgress();
    auto* manager = NotificationManager::getInstance();
    // Removing first keeps a reopened box from refreshing twice for one event.
    manager->removeObserverAll(this);
    auto refresh = [this](auto, auto, const auto&) { this->refresh(); };
    auto* hr = manager->getImpl(HRStatus_Generated);
    for (HRStatus code : {HRStatus_Expelled, HRStatus_Employed, HRStatus_Generated})
        hr->addObserver(code, refresh, this, nullptr, PRIORITY_NORMAL);
    manager->getImpl(ResidentStatus_ShopChanged)
        ->addObserver(ResidentStatus_ShopChanged, refresh, this, nullptr, PRIORITY_NORMAL);
}

void ResidentListBox::refresh() {
    // Passes the current tab and direction back in, so an event does not change the view the
    // player chose.
    onCheckboxClick(_tab, _direction);
    updateBedProgress();
}

std::list<ResidentInfo*> ResidentListBox::sortResidentList(
    const std::map<int, std::unique_ptr<ResidentInfo>>& registered, bool direction) {
    std::vector<std::pair<long long, ResidentInfo*>> keyed;
    for (const auto& [id, owned] : registered) {
        ResidentInfo* resident = owned.get();
        const ResidentCfg* cfg = resident ? resident->getCfg() : nullptr;
        if (!cfg) continue;
        // Direction true ranks high levels first. False mirrors the level: 3 becomes 97 and 8
        // becomes 92, so level 3 comes first.
        const long long level = direction ? cfg->level : 100 - cfg->level;
        // One number holds three keys: having no job, then level, then id. With direction true, an
        // idle resident of level 3 and id 205 gets 1,030,000,205, and a working one gets
        // 30,000,205. The order holds while levels lie less than 100 apart and ids stay below
        // 10,000,000; beyond that one part spills into the next.
        keyed.emplace_back(level * 10'000'000LL + (resident->getIsHasJob() ? 0 : 1'000'000'000LL) + cfg->id, resident);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::list<ResidentInfo*> sorted;
    for (const auto& [key, resident] : keyed) sorted.push_back(resident);
    return sorted;
}

void ResidentListBox::onCheckboxClick(engine::ui::CheckBox* tab, bool direction) {
    selectTab(tab);
    _direction = direction;
    // Emptied before the model is tested, so without a model the table reloads with no rows.
    _shown.clear();
    const int industry = tab ? residentbox::tabIndustry(tab->name()) : 0;
    if (HumanResourceInfo* model = residentbox::hr()) {
        for (ResidentInfo* resident : sortResidentList(model->residents, direction)) {
            // sortResidentList has dropped residents without a configuration, so getCfg needs no
            // test here.
            if (industry == 0 || resident->getCfg()->dream_industry == industry) _shown.push_back(resident);
        }
    }
    _table->reload();
}

void ResidentListBox::updateBedProgress() {
    HumanResourceInfo* model = residentbox::hr();
    // Counts all the model's residents, not _shown, so the chosen tab does not change the bed
    // figures.
    const long registered = model ? static_cast<long>(model->residents.size()) : 0;
    const long capacity = model ? static_cast<long>(model->getResidentCapacity()) : 0;
    char text[64] = {0};
    std::snprintf(text, sizeof text, "%ld/%ld", registered, capacity);
    if (_bedLabel) _bedLabel->setText(text);
    // 12 residents and 40 beds give 1200 / 40 = 30 percent; a capacity of 0 gives an empty bar.
    if (_bedBar)
        _bedBar->setPercent(capacity > 0 ? static_cast<float>(registered * 100) / static_cast<float>(capacity) : 0.0F);
}

int ResidentListBox::numberOfCellsInTableView(engine::TableView*) { return static_cast<int>(_shown.size()); }

void ResidentListBox::fillRow(engine::ui::Widget* row, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size()) return;
    ResidentInfo* resident = _shown[static_cast<std::size_t>(index)];
    residentbox::fillResidentRow(row, resident, "icoOfCrownSilvery");
}

void ResidentListBox::tableCellTouched(engine::TableView*, engine::TableCell* cell) {
    if (!cell || !Controllers::resident) return;
    const int index = cell->index();
    if (index < 0 || static_cast<std::size_t>(index) >= _shown.size()) return;
    Controllers::resident->clickResident(this, _shown[static_cast<std::size_t>(index)]);
}

void ResidentListBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    if (sender->name() == "btn_sort") {
        // Keeps the tab and turns the order round; choosing a tab sets the direction back to true.
        onCheckboxClick(_tab, !_direction);
    } else if (sender->name() == "btn_recurit") {
        if (Controllers::resident) Controllers::resident->clickEmploy(this);
    }
}
