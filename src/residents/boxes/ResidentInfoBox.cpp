/*
 * Shows the details of one resident and passes its three buttons on to the resident controller.
 * showBox stores the configuration id, draws, then subscribes to shop changes; a change looks the
 * resident up by that id and runs the same draw again. Since draw can run many times on the same
 * widgets, it first resets whatever depends on the current shop.
 */
#include "residents/boxes/ResidentInfoBox.h"

#include <cstdio>

#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "residents/HumanResourceInfo.h"
#include "residents/ResidentController.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/views/ResidentView.h"

const std::map<std::string, std::string>& ResidentInfoBox::BUTTONS() {
    static const std::map<std::string, std::string> table = {
        {"btn_layoff", "btn_normal"}, {"btn_allot", "btn_normal"}, {"btn_expel", "btn_normal"}};
    return table;
}

namespace {
// Text ids of the industries start here: dream_industry 2 reads text 21002.
constexpr int kTextIndustryBase = 21000;
}

bool ResidentInfoBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("imformationOfEmployee.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = residentbox::find<engine::Node>(_widgetRoot, "root");
    for (const auto& [name, sound] : BUTTONS()) {
        if (auto* button = residentbox::find(_root, name.c_str()))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, sound.c_str(), true);
    }
    // The root is the one required node; buttons and labels below it may be missing and are then
    // skipped.
    return _root != nullptr;
}

void ResidentInfoBox::showBox(int cfgId) {
    BoxViewBase::showBox();
    HumanResourceInfo* model = residentbox::hr();
    // Without the model the box is open but undrawn: no id is stored and no observer is added.
    if (!model) return;
    _cfgId = cfgId;
    ResidentInfo* resident = model->getResident(cfgId);
    draw(resident);
    // Earlier observers go first. Otherwise a second showBox would leave two redraws for one
    // change, one of them still registered for the former resident.
    NotificationManager::getInstance()->removeObserverAll(this);
    NotificationManager::getInstance()
        ->getImpl(ResidentStatus_ShopChanged)
        ->addObserver(
            ResidentStatus_ShopChanged,
            [this](const ResidentStatus&, ResidentInfo*, const NoPayload&) {
        // An expelled resident has nothing left to draw.
        if (ResidentInfo* current = getResident()) draw(current);
            },
            this, resident, PRIORITY_NORMAL);
}

ResidentInfo* ResidentInfoBox::getResident() const { return residentbox::hiredResident(_cfgId); }

void ResidentInfoBox::draw(ResidentInfo* resident) {
    // Without a resident or its configuration the widgets keep what they last showed.
    if (!resident || !resident->getCfg()) return;
    const ResidentCfg* cfg = resident->getCfg();
    residentbox::addResidentView(residentbox::find<engine::Node>(_root, "ico_employee"), resident,
                                 ResidentView::STATE_BOX, 1.2F);
    if (auto* name = residentbox::find<engine::ui::Text>(_root, "lb_name_employee"))
        ViewHelper::setResidentNameTxt(name, *cfg);
    residentbox::setStars(residentbox::find<engine::ui::LoadingBar>(_root, "ico_star_buyIn"), cfg->buyer);
    residentbox::setStars(residentbox::find<engine::ui::LoadingBar>(_root, "ico_star_sellOut"), cfg->seller);
    char text[64] = {0};
    if (auto* goods = residentbox::find<engine::ui::Text>(_root, "lb_num_goodsOut")) {
        // The sign belongs to the format, not to the value: an addition of 15 reads -15% for goods
        // here and +15% for gold below. The buffer has room for any int with its signs.
        std::snprintf(text, sizeof text, "-%d%%", resident->getReduceGoodsAddition());
        goods->setText(text);
    }
    if (auto* gold = residentbox::find<engine::ui::Text>(_root, "lb_num_goodsIn")) {
        std::snprintf(text, sizeof text, "+%d%%", resident->getReceiveGoldAddition());
        gold->setText(text);
    }
    residentbox::showWorkingJob(residentbox::find<engine::Node>(_root, "ico_workingJob"),
                                residentbox::find<engine::ui::Text>(_root, "txt_workingJob"), resident);

    auto* rightStore = residentbox::find<engine::Node>(_root, "case_rightStore");
    auto* wrongStore = residentbox::find<engine::Node>(_root, "case_wrongStore");
    auto* rightJob = residentbox::find<engine::Node>(_root, "case_rightJob");
    auto* wrongJob = residentbox::find<engine::Node>(_root, "case_wrongJob");
    // All four panels are needed before one is touched. If one is missing, they stay as laid out
    // and the dream texts and icons are not filled.
    if (!rightStore || !wrongStore || !rightJob || !wrongJob) return;
    // Starts from the state where neither dream is met. A redraw after a change of shop would
    // otherwise keep the panel that fitted the former shop.
    rightStore->setVisible(false);
    rightJob->setVisible(false);
    wrongStore->setVisible(true);
    wrongJob->setVisible(true);
    // At most one pair switches to its right panel: a dream job switches the store pair, and only
    // without it is the dream industry tested for the job pair.
    if (resident->getIsDreamJob()) {
        rightStore->setVisible(true);
        wrongStore->setVisible(false);
    } else if (resident->getIsDreamIndustry()) {
        rightJob->setVisible(true);
        wrongJob->setVisible(false);
    }
    // The labels and icons are looked up inside the panel now visible. The hidden one may keep old
    // content, because the draw that shows it also fills it.
    engine::Node* store = rightStore->isVisible() ? rightStore : wrongStore;
    engine::Node* job = rightJob->isVisible() ? rightJob : wrongJob;
    if (auto* label = residentbox::find<engine::ui::Text>(store, "txt_dreamJob"))
        label->setText(residentbox::floorName(cfg->dream_job));
    if (auto* label = residentbox::find<engine::ui::Text>(job, "txt_dreamJob"))
        label->setText(residentbox::text(kTextIndustryBase + cfg->dream_industry));
    residentbox::setIndustryIcon(residentbox::find<engine::Node>(store, "ico_dreamJob"), cfg->dream_industry);
    residentbox::setIndustryIcon(residentbox::find<engine::Node>(job, "ico_dreamJob"), cfg->dream_industry);
}

void ResidentInfoBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::resident) return;
    // A null result ends the click here, so the controller is not called without a resident.
    ResidentInfo* resident = subjectOrClose(getResident());
    if (!resident) return;
    const std::string& name = sender->name();
    // The controller call is the last use of the pointer in this method. Keep it so: btn_expel can
    // end with the record freed.
    if (name == "btn_layoff") Controllers::resident->clickFireResident(this, resident);
    else if (name == "btn_allot") Controllers::resident->clickWorkList(this, resident);
    else if (name == "btn_expel") Controllers::resident->clickExpelResident(this, resident);
}

void ResidentInfoBox::onCloseClick(engine::ui::Widget*) { residentbox::closeBox(this); }
