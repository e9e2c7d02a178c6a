/*
 * Looks up residents, shops and texts for the resident boxes and draws the pieces their rows have
 * in common. fillResidentRow sits at the top: it finds a row's widgets by name and hands them to
 * the smaller helpers, which accept a null widget, so a layout may lack one. Models and
 * configuration are read afresh at each call. Helpers that fill a holder empty it first, so a
 * reused row does not pile up pictures.
 */
#include "residents/boxes/ResidentBoxHelpers.h"

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "residents/HumanResourceInfo.h"
#include "residents/views/ResidentView.h"
#include "tower/ControllerHelpers.h"
#include "tower/ResidentRegister.h"
#include "tower/ShopInfo.h"

namespace residentbox {

namespace {
constexpr int kTextNoJob = 20001;
}

HumanResourceInfo* hr() { return ResidentRegisterPort::get().humanResources(); }

ResidentInfo* hiredResident(int cfgId) {
    HumanResourceInfo* model = hr();
    // Id 0 never reaches the model and gives null, which suits a box whose id has not been set
    // yet.
    return model && cfgId != 0 ? model->findResident(cfgId) : nullptr;
}

ShopInfo* shopByUid(int uid) { return towerctl::floorByUid<ShopInfo>(uid); }

const std::string& text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

float starPercent(int stars) {
    const int cap = Configures::system ? Configures::system->residentMaxLevel : 0;
    if (cap <= 0) return 0.0F;
    // With a cap of 5, 3 stars give 3 * 100 / 5 = 60. The result is not limited to 100 when the
    // stars exceed the cap.
    return static_cast<float>(stars) * 100.0F / static_cast<float>(cap);
}

void setStars(engine::ui::LoadingBar* bar, int stars) {
    if (bar) bar->setPercent(starPercent(stars));
}

void placeCentred(engine::Node* holder, engine::Node* picture) {
    if (!holder) return;
    // The holder is emptied before the picture is tested, so a null picture clears the old one.
    holder->removeAllChildren();
    if (!picture) return;
    const engine::Size size = holder->contentSize();
    picture->setPosition(size.width / 2, size.height / 2);
    holder->addChild(picture);
}

void setIndustryIcon(engine::Node* holder, int industry) {
    placeCentred(holder, ViewHelper::getIndustryIcon(industry));
}

void showWorkingJob(engine::Node* icon, engine::ui::Text* label, ResidentInfo* resident) {
    // Cleared before the shop is known, so a row reused for a resident without a job loses the
    // former icon.
    if (icon) icon->removeAllChildren();
    ShopInfo* shop = resident ? resident->getShop() : nullptr;
    if (!shop) {
        if (label) label->setText(text(kTextNoJob));
        return;
    }
    FloorCfg* cfg = shop->getFloorCfg();
    // Having no shop is ordinary and shows a text, but a shop without a floor configuration is a
    // data error and throws.
    if (!cfg) throw std::out_of_range(kCfgKeyNotFound);
    setIndustryIcon(icon, cfg->industry);
    if (label) label->setText(cfg->name);
}

void showCrowns(engine::Node* gold, engine::Node* silver, ResidentInfo* resident) {
    // Both crowns are hidden first because the row may have shown another resident; at most one is
    // turned on again below.
    if (gold) gold->setVisible(false);
    if (silver) silver->setVisible(false);
    if (!resident) return;
    if (resident->getIsDreamJob()) {
        if (gold) gold->setVisible(true);
    } else if (resident->getIsDreamIndustry()) {
        if (silver) silver->setVisible(true);
    }
}

ResidentView* addResidentView(engine::Node* holder, ResidentInfo* resident, int state, float scale) {
    if (!holder) return nullptr;
    holder->removeAllChildren();
    if (!resident) return nullptr;
    auto* view = engine::create<ResidentView>(resident);
    if (!view) return nullptr;
    view->setScale(scale);
    // Half the width and height 0 put the figure's position at the middle of the holder's bottom
    // edge.
    view->setPosition(holder->contentSize().width / 2, 0.0F);
    holder->addChild(view);
    view->entryState(state);
    return view;
}

void closeBox(BoxViewBase* box) {
    if (Controllers::box) Controllers::box->closeBox(box);
}

const std::string& floorName(int cfgId) { return cfgAt(Configures::floors, cfgId)->name; }

const std::vector<std::string>& industryTabs() {
    static const std::vector<std::string> tabs = {"check_all", "check_clothes", "check_foods", "check_recreation",
                                                  "check_merchandise"};
    return tabs;
}

int tabIndustry(const std::string& tab) {
    // Tabs are matched by name, so their order in industryTabs does not matter here. A tab added
    // there needs a line here too, or it gives -1.
    if (tab == "check_all") return 0;
    if (tab == "check_foods") return IndustryType_Foods;
    if (tab == "check_clothes") return IndustryType_Clothes;
    if (tab == "check_recreation") return IndustryType_Recreation;
    if (tab == "check_merchandise") return IndustryType_Merchandise;
    return -1;
}

void fillResidentRow(engine::Node* row, ResidentInfo* resident, const char* silverCrown) {
    // The resident and its configuration are read without a test, so the caller must pass a
    // resident that has both. ResidentListBox meets this by leaving out residents without a
    // configuration when it sorts.
    const ResidentCfg* cfg = resident->getCfg();
    addResidentView(find<engine::Node>(row, "ico_employee"), resident, ResidentView::STATE_BOX, 1.0F);
    if (auto* name = find<engine::ui::Text>(row, "lb_name")) ViewHelper::setResidentNameTxt(name, *cfg);
    showCrowns(find<engine::Node>(row, "icoOfCrownGold"), find<engine::Node>(row, silverCrown), resident);
    setStars(find<engine::ui::LoadingBar>(row, "ico_star_buyIn"), cfg->buyer);
    setStars(find<engine::ui::LoadingBar>(row, "ico_star_sellOut"), cfg->seller);
    setIndustryIcon(find<engine::Node>(row, "ico_dreamJob"), cfg->dream_industry);
    if (auto* dream = find<engine::ui::Text>(row, "txt_dreamJob")) dream->setText(floorName(cfg->dream_job));
    showWorkingJob(find<engine::Node>(row, "ico_workingJob"), find<engine::ui::Text>(row, "txt_workingJob"), resident);
}

}  // namespace residentbox
