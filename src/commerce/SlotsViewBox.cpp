/*
 * Runs the slot machine box: it builds the reels, spins them and shows and hands over the win. A
 * pull asks the controller to charge, and the controller calls roll back. Each reel then reports
 * its icon to onReelStop, and the last one leads to showRewardLight, which passes the icons to
 * gameFinish at once or holds them until the win effect ends. _stopped compared with the number of
 * reels tells whether a spin is running, and _winPending makes sure a held win is handed over
 * once, even if a new roll or the closing comes first.
 */
#include "commerce/SlotsViewBox.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "commerce/SlotsController.h"
#include "commerce/WheelView.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "player/Models.h"
#include "player/UserInfo.h"

namespace {

// One holder per reel, from left to right; their number is the limit for the configured reel
// count.
constexpr const char* kReelHolders[] = {"light_left", "light_middle", "light_right"};
constexpr float kDesignWidth = 1080;

// Null for a null root, a missing name or a node of another type, so callers need just one test.
template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

// Throws when a per-reel list in the table is shorter than the number of reels, instead of reading
// past its end.
template <class V>
auto checkedAt(const std::vector<V>& list, std::size_t i) {
    if (i >= list.size()) throw std::out_of_range(kCfgKeyNotFound);
    return list[i];
}

void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = seek<engine::ui::Text>(root, name)) label->setText(text);
}

void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

SlotsCfg& slotsCfg() {
    if (!Configures::slots) throw std::out_of_range(kCfgKeyNotFound);
    return *Configures::slots;
}

float windowWidth() {
    const engine::View* view = engine::Director::instance().view();
    return view ? view->frameSize().width : kDesignWidth;
}

}  // namespace

bool SlotsViewBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    // Loaded before any of these effects is created by name below or on first use later.
    for (const char* name : {"lhj_bs", "lhj_qian", "lhj_shua", "lhj_jiang"}) {
        const std::string base = std::string("light_effect/") + name;
        engine::Armatures::loadFiles(base + ".png", base + ".plist", base + ".xml");
    }
    initWidgetRoot("slots.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    if (!_root) return false;
    _rewardTemplate = seek<engine::ui::Widget>(_root, "reward_move");
    // The template stays hidden; showRewardIcon works on clones of it.
    show(_rewardTemplate, false);
    if (engine::Node* back = seek(_root, "back")) {
        if (LightEffectView* effect = LightEffectView::create("lhj_hou")) {
            back->addChild(effect);
            effect->show(true);
        }
    }
    initStick();
    setLED(false);
    updateGameCoins();
    return true;
}

void SlotsViewBox::closeBox() {
    // The pull was paid when it started: its win is the player's also when the box goes first,
    // with the reels where they would have stopped.
    const std::vector<WheelView*> reels = _reels;
    // The reels finish before the pending win is paid: the last stop may only park its win in
    // _pendingWin, and the call after the loop then pays it without waiting for the effect.
    for (WheelView* reel : reels) reel->finishNow();
    payPendingWin();
    BoxViewBase::closeBox();
}

void SlotsViewBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// The icons are stored first because initWheel creates the reels from them.
void SlotsViewBox::showBox(const std::vector<int>& iconIds) {
    _iconIds = iconIds;
    initWheel();
    updateGameCoins();
    BoxViewBase::showBox();
}

engine::Armature* SlotsViewBox::armatureIn(const char* widget, const char* name) {
    engine::Node* holder = seek(_root, widget);
    engine::Armature* armature = engine::Armature::create(name);
    if (!holder || !armature) return nullptr;
    holder->addChild(armature);
    return armature;
}

void SlotsViewBox::initStick() {
    auto* area = seek<engine::ui::Widget>(_root, "area_type");
    if (!area) return;
    area->setTouchEnabled(true);
    area->setTouchHandler([this](engine::ui::Widget*, engine::TouchPhase phase) {
        // Reacts to the press itself, not to the release.
        if (phase == engine::TouchPhase::Began) pullHandBar();
    });
}

// Ignored with false while a reel is still turning. True means the pull was passed on, not that it
// was paid; the reels start only when the controller calls roll.
bool SlotsViewBox::pullHandBar() {
    if (_stopped < static_cast<int>(_reels.size())) return false;
    if (!_handBar) _handBar = armatureIn("hand_bar", "lhj_bs");
    if (_handBar) _handBar->playIndex(0, -1, 0);
    if (Controllers::slots) Controllers::slots->clickStartGame(this);
    return true;
}

void SlotsViewBox::clearWheel() {
    for (WheelView* reel : _reels) reel->removeFromParent();
    _reels.clear();
}

void SlotsViewBox::initWheel() {
    clearWheel();
    SlotsCfg& cfg = slotsCfg();
    // Marks the fresh reels as standing still, so the first pull is accepted.
    _stopped = cfg.list;
    // A negative reel count would turn into a huge size without the lower bound.
    _results.assign(static_cast<std::size_t>(std::max(cfg.list, 0)), 0);
    engine::Node* table = seek(_root, "items_table");
    const float height = table ? table->contentSize().height : 0;
    for (int i = 0; i < cfg.list; ++i) {
        // With three holders, a configured count of 4 throws at index 3.
        if (i >= static_cast<int>(std::size(kReelHolders))) throw std::out_of_range(kCfgKeyNotFound);
        engine::Node* holder = seek(_root, kReelHolders[i]);
        WheelView* reel = WheelView::create(_iconIds, height);
        if (!reel) continue;
        if (holder) holder->addChild(reel);
        else addChild(reel);
        _reels.push_back(reel);
    }
}

// The flag is cleared and the icons are taken out before gameFinish runs, so a second call, from
// the effect's end or from closing, finds nothing left to pay.
void SlotsViewBox::payPendingWin() {
    if (!_winPending) return;
    _winPending = false;
    const std::vector<int> results = std::move(_pendingWin);
    _pendingWin.clear();
    if (Controllers::slots) Controllers::slots->gameFinish(this, results);
}

void SlotsViewBox::roll() {
    SlotsCfg& cfg = slotsCfg();
    // A pull during the win animation must not cost the player that win.
    payPendingWin();
    show(_win, false);
    // Sized by the reels that really exist, as initWheel skips one that could not be created.
    // Setting _stopped to 0 afterwards blocks further pulls until all have stopped.
    _results.assign(_reels.size(), 0);
    _stopped = 0;
    const float f = windowWidth() / kDesignWidth;
    // Reels get growing delays and a random extra of up to one second. With a timespan of 0.2 the
    // delays are 0.2, 0.4 and 0.6, and a draw of 250 adds 0.25 to the duration. Speeds scale with
    // the window: a width of 540 halves them.
    for (std::size_t i = 0; i < _reels.size(); ++i) {
        const long r = Utils::getRandomNumber(0, 1000);
        const float delay = static_cast<float>(i + 1) * cfg.timespan;
        _reels[i]->roll([this](WheelView* reel, int id) { onReelStop(reel, id); }, delay,
                        f * static_cast<float>(checkedAt(cfg.speedup, i)),
                        f * static_cast<float>(checkedAt(cfg.speeddown, i)),
                        f * static_cast<float>(checkedAt(cfg.maxpseed, i)),
                        checkedAt(cfg.duration, i) + static_cast<float>(r) / 1000.0F);
    }
    // The lamp changes after the same delay as the first reel gets.
    scheduleOnce([this](float) { setLED(true); }, cfg.timespan, "SlotsViewBox::roll()");
    updateGameCoins();
}

// The icon is stored at the reel's own position, so the order in which the reels stop does not
// matter. A reel no longer in the list is ignored.
void SlotsViewBox::onReelStop(WheelView* reel, int iconId) {
    auto it = std::find(_reels.begin(), _reels.end(), reel);
    if (it == _reels.end()) return;
    _results[static_cast<std::size_t>(it - _reels.begin())] = iconId;
    ++_stopped;
    if (_stopped == static_cast<int>(_reels.size())) {
        setLED(false);
        showRewardLight();
        // Refreshed again here because the controller records a diamond play only after roll has
        // returned, and that can change the next price.
        updateGameCoins();
    }
}

void SlotsViewBox::setLED(bool on) {
    if (!_lamp) _lamp = armatureIn("front", "lhj_qian");
    if (_lamp) _lamp->playIndex(on ? 1 : 0, -1, 1);
}

// Finds the largest group of equal icons: 4, 4, 9 gives 2 and plays animation 0, while three of a
// kind plays animation 1. With no pair the icons go to the controller straight away, as a single
// icon may still have a pay-out.
void SlotsViewBox::showRewardLight() {
    std::map<int, int> counts;
    int most = 0;
    for (int id : _results) most = std::max(most, ++counts[id]);
    if (most < 2) {
        if (Controllers::slots) Controllers::slots->gameFinish(this, _results);
        return;
    }
    // Made once and reused, so the handler is attached a single time. It pays whatever is pending
    // at that moment.
    if (!_win) {
        _win = armatureIn("reward", "lhj_jiang");
        if (_win) {
            _win->setMovementHandler([this](engine::Armature*, engine::MovementEvent event, const std::string&) {
                if (event == engine::MovementEvent::Complete) payPendingWin();
            });
        }
    }
    if (!_win) {
        // Without the effect the win is still paid.
        if (Controllers::slots) Controllers::slots->gameFinish(this, _results);
        return;
    }
    // Stored before the effect starts, so that its end finds the win to pay.
    _pendingWin = _results;
    _winPending = true;
    _win->setVisible(true);
    _win->playIndex(most > 2 ? 1 : 0, -1, 0);
}

// Shows the won icons one after another; the crediting is left to the controller. Missing layout
// parts only cost the animation.
void SlotsViewBox::showRewardIcon(const std::map<int, long>& rewards) {
    engine::Node* point = seek(_root, "reward_point");
    if (!point || !_rewardTemplate) return;
    float wait = 0;
    const float rise = windowWidth() * 0.38F;
    for (const auto& [id, amount] : rewards) {
        if (amount <= 0) continue;
        engine::ui::Widget* icon = ViewHelper::cloneWidget(_rewardTemplate);
        if (!icon) continue;
        icon->setPosition(0, 0);
        point->addChild(icon);
        if (engine::Node* begin = seek(icon, "reward_begin")) {
            if (engine::Sprite* material = ViewHelper::getMaterialIcon(id, false)) begin->addChild(material);
        }
        char text[32];
        std::snprintf(text, sizeof text, "x%lld", static_cast<long long>(amount));
        setText(icon, "reward_num", text);
        namespace act = engine::action;
        engine::runAction(icon, act::sequence({act::delay(wait), act::call([] {
                                                   if (GameMusic* music = GameMusic::getInstance())
                                                       music->playSoundEffect("reward", false, 1.0F);
                                               }),
                                               act::show(), act::scaleTo(0.15F, 1.2F), act::scaleTo(0.15F, 1.0F),
                                               act::moveTo(1.2F, {0, rise}), act::removeFromParent()}));
        // Equals the length of one icon's run, 0.15 + 0.15 + 1.2 seconds, so three wins start at
        // 0, 1.5 and 3 seconds without overlapping.
        wait += 1.5F;
    }
}

// Shows what the next pull will take, by the same rule as clickStartGame: one ticket if there is
// any, else the diamond price. Without a user model it counts as no tickets.
void SlotsViewBox::updateGameCoins() {
    const long tickets = Models::user ? Models::user->getResourceCount(ResourceId_SlotsTicket) : 0;
    setText(_root, "token_num", std::to_string(tickets));
    show(seek(_root, "icon_token"), tickets > 0);
    show(seek(_root, "icon_diamond"), tickets == 0);
    const int price = tickets >= 1 ? 1 : SlotsController::nextDiamondPrice();
    setText(_root, "cost_num", std::to_string(price));
}

// Touches only the reels; the stop count, the results and a pending win stay as they are.
void SlotsViewBox::reset() {
    for (WheelView* reel : _reels) reel->reset();
}
