/*
 * Runs the two mining HUDs, one for auto and one for manual mining. Each loads a layout, finds its
 * widgets by name and sends button presses to the mining controller, apart from the bag button,
 * which goes to the slot machine port. Display runs the other way: a notification only says that
 * something changed, and the handler reads the new values from the shared models. Widgets are
 * looked up again at each update, and one that is absent is skipped.
 */
#include "mining/views/MiningUIViews.h"

#include <cstdio>
#include <string>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Director.h"
#include "engine/ui/Widgets.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "mining/views/MiningSlots.h"
#include "player/Models.h"
#include "player/UserInfo.h"
#include "player/PlayerStatus.h"

namespace {

constexpr const char* kClickSound = "btn_normal";

// The cast gives null both for a missing widget and for one of another type, so callers need a
// single test.
template <typename T = engine::Node>
T* widget(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(ViewHelper::getChildByName(root, name)) : nullptr;
}

void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = widget<engine::ui::Text>(root, name)) label->setText(text);
}

void setPercent(engine::Node* root, const char* name, float percent) {
    if (auto* bar = widget<engine::ui::LoadingBar>(root, name)) bar->setPercent(percent);
}

// Minutes are not folded into hours: 65 seconds give 01:05 and 3725 give 62:05.
std::string minutesSeconds(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// The top edge of the widget at the top of the screen.
void pinToTop(engine::Node* node, bool anchorTop) {
    if (!node) return;
    // With the anchor on the node's top edge, the y set below puts that edge exactly at the top of
    // the window. Otherwise the anchor from the layout is kept, and that point lands there.
    if (anchorTop) node->setAnchor({node->anchor().x, 1.0F});
    node->setPosition(node->position().x, engine::Director::instance().windowSize().height);
}

// Without the system table the maximum is 0, which updateSinew has to allow for.
int sinewMax() { return Configures::system ? Configures::system->miningManualSinewMax : 0; }

engine::Node* layoutRoot(engine::Node* root) { return root ? ViewHelper::getChildByName(root, "root") : nullptr; }

}  // namespace

// Auto mining.

bool MiningUIView::init() {
    if (!UIViewBase::init()) return false;
    initRoot("pit.csb");
    engine::Node* root = layoutRoot(_root);
    if (!root) return false;
    pinToTop(widget(root, "container_power"), false);
    pinToTop(widget(root, "btn_man"), true);
    pinToTop(widget(root, "btn_levelUp"), true);
    if (auto* bag = widget<engine::ui::Widget>(root, "btn_bag")) {
        bag->setVisible(true);
        bag->setTouchEnabled(true);
        pinToTop(bag, true);
    }
    // All six share one handler that tells them apart by name, so renaming a button in the layout
    // means changing both this list and onBtnClick.
    for (const char* name : {"btn_menu", "btn_add", "dig_begin", "btn_man", "btn_levelUp", "btn_bag"})
        if (auto* button = widget<engine::ui::Widget>(root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, kClickSound);
    std::string total = std::to_string(sinewMax());
    // A char inserted, not "/" + text: GCC 12 at -O3 warns falsely (-Wrestrict) inside that operator+.
    total.insert(total.begin(), '/');
    setText(root, "num_total", total);

    auto* user = NotificationManager::getInstance()->getImpl(UserStatus_Gold);
    for (UserStatus code : {UserStatus_Gold, UserStatus_Diamond})
        user->addObserver(
            code, [this](const UserStatus&, UserInfo*, const UserEvent&) { updateUI(); }, this, nullptr,
            PRIORITY_NORMAL);
    NotificationManager::getInstance()
        ->getImpl(MiningStatus_SinewChanged)
        ->addObserver(
            MiningStatus_SinewChanged, [this](const MiningStatus&, MiningInfo*, const MiningEvent&) { updateSinew(); },
            this, nullptr, PRIORITY_NORMAL);
    // The observers act on later changes only, so the first values are drawn by hand.
    updateUI();
    updateSinew();
    return true;
}

void MiningUIView::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    const std::string& name = sender->name();
    // Handled before the controller is fetched, because the slot machine does not depend on it.
    if (name == "btn_bag") {
        MiningSlotsPort::get().showSlotsBox();
        return;
    }
    MiningController* mining = Controllers::mining;
    if (!mining) return;
    if (name == "btn_menu") mining->clickBackHome();
    else if (name == "btn_add") mining->clickPurchaseSinew();
    else if (name == "dig_begin") mining->showManualMining(nullptr);
    else if (name == "btn_man") mining->clickShowMiners();
    else if (name == "btn_levelUp") mining->clickShowTools();
}

void MiningUIView::updateUI() {
    engine::Node* root = layoutRoot(_root);
    UserInfo* user = Models::user;
    if (!user) return;
    setText(root, "lb_num_diamond",
            Utils::currencySplit(static_cast<long>(user->getResourceCount(ResourceId_Diamond)), "kmb"));
    setText(root, "lb_num_coin",
            Utils::currencySplit(static_cast<long>(user->getResourceCount(ResourceId_Gold)), "kmb"));
}

void MiningUIView::updateSinew() {
    engine::Node* root = layoutRoot(_root);
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    // The bar takes a percentage: 30 of 120 gives 25.
    const int max = sinewMax();
    // A table without a maximum shows an empty bar rather than dividing by zero.
    setPercent(root, "bar_power",
               max > 0 ? static_cast<float>(mining->getSinew()) * 100.0F / static_cast<float>(max) : 0.0F);
    setText(root, "num_current", Utils::currencySplit(mining->getSinew(), "kmb"));
    const long long left = mining->getManualSinewRecoverLeftTime();
    engine::Node* tips = widget(root, "toucn_tips");
    // Zero means no refill is being counted down, so the tip is hidden and its time text is left
    // as it was.
    if (left == 0) {
        if (tips) tips->setVisible(false);
        return;
    }
    if (tips) tips->setVisible(true);
    setText(root, "time", minutesSeconds(left));
}

// Manual mining.

bool MiningManualUIView::init() {
    if (!UIViewBase::init()) return false;
    initRoot("pitManual.csb");
    engine::Node* root = layoutRoot(_root);
    if (!root) return false;
    pinToTop(widget(root, "box"), false);
    if (auto* close = widget<engine::ui::Widget>(root, "bt_close_menu")) {
        close->setVisible(true);
        close->setTouchEnabled(true);
        btnAddClickEventListener(
            close, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, kClickSound);
    }
    if (auto* power = widget<engine::ui::Widget>(root, "power")) {
        power->setTouchEnabled(true);
        // Reacts to the finger going down, not to a completed click.
        power->setTouchHandler([](engine::ui::Widget*, engine::TouchPhase phase) {
            if (phase == engine::TouchPhase::Began && Controllers::mining) Controllers::mining->clickEnterCrazy();
        });
    }
    // The channel fetched for one code takes the observers for all four, and updateUI sorts them
    // out by status.
    auto* channel = NotificationManager::getInstance()->getImpl(MiningStatus_ManualReward);
    for (MiningStatus code :
         {MiningStatus_ManualReward, MiningStatus_CrazyTicked, MiningStatus_ManualTicked, MiningStatus_ManualEnded})
        channel->addObserver(
            code, [this](const MiningStatus& s, MiningInfo*, const MiningEvent&) { updateUI(s); }, this, nullptr,
            PRIORITY_NORMAL);
    setText(root, "box_num", "0");
    return true;
}

void MiningManualUIView::onBtnClick(engine::ui::Widget* sender) {
    if (sender && sender->name() == "bt_close_menu" && Controllers::mining)
        Controllers::mining->clickCancelManualScoop();
}

void MiningManualUIView::updateUI(MiningStatus status) {
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    engine::Node* root = layoutRoot(_root);
    switch (status) {
    case MiningStatus_ManualReward: setText(root, "box_num", std::to_string(mining->getManualBoxCount())); break;
    // The end of the round is passed on from here: this HUD asks the controller to hand out the
    // rewards.
    case MiningStatus_ManualEnded:
        if (Controllers::mining) Controllers::mining->receiveManualRewards();
        break;
    case MiningStatus_ManualTicked: {
        updateTimer(static_cast<long>(mining->getManualLeftSecond()));
        MinerInfo* own = mining->getOwnMiner();
        // The energy bar doubles as the crazy-time bar. Unless the own miner is digging in the
        // manual state, this tick updates the clock and leaves bar and animation alone, so it does
        // not overwrite what CrazyTicked draws.
        if (!own || own->getScoopState() != MinerScoopState_Manual) break;
        const int energy = mining->getCrazyEnergy();
        const int need = mining->getCrazyNeedEnergy();
        // Energy 3 of 4 gives 0.75. A need of 0 counts as full, and since 0 < 0 is false the
        // full-energy animation appears as well.
        updateProgressBar(need > 0 ? static_cast<float>(energy) / static_cast<float>(need) : 1.0F);
        // _fullEnergy also records whether the animation is showing, so it is added once on
        // reaching the need and removed once on falling below it. If the anchor widget or the
        // armature is missing it stays null, and the next tick tries again.
        if (energy < need) {
            if (_fullEnergy) {
                _fullEnergy->removeFromParent();
                _fullEnergy = nullptr;
            }
        } else if (!_fullEnergy) {
            engine::Node* point = widget(root, "animation_point");
            if (point && (_fullEnergy = engine::Armature::create("kuang_jdt_icon"))) {
                _fullEnergy->playIndex(0);
                point->addChild(_fullEnergy);
            }
        }
        break;
    }
    case MiningStatus_CrazyTicked: {
        // Here the bar runs down: 6 of 10 seconds left gives 0.6. A total of 0 shows it empty,
        // unlike the energy case above.
        const int total = mining->getCrazyScoopTime();
        updateProgressBar(total > 0 ? static_cast<float>(mining->getCrazyLeftSecond()) / static_cast<float>(total)
                                    : 0.0F);
        break;
    }
    default: break;
    }
}

void MiningManualUIView::updateProgressBar(float ratio) { setPercent(layoutRoot(_root), "bar_power", ratio * 100.0F); }

void MiningManualUIView::updateTimer(long seconds) { setText(layoutRoot(_root), "time_num", minutesSeconds(seconds)); }
