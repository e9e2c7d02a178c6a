/*
 * Draws the minerals of the mining field and the miners working on it, following the mining model
 * through notifications. One layer keeps a grid of mineral sprites that change as HP falls and
 * burst at zero; another keeps one child view per working miner, tagged with its uid. In a miner
 * view, status changes lead to adjustPosition, which aligns the miner to the grid and lets it
 * fall, then to updateMinerState, which picks the animation, effect or next step. Each finished
 * step starts that cycle again until the miner reaches its target and the controller is told. A
 * tap goes to the controller too, directly or after a reward box has played its opening.
 */
#include "mining/views/MiningFieldViews.h"

#include <cmath>
#include <string>

#include "config/GameIds.h"
#include "engine/Scheduler.h"
#include "config/MiningCfg.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "mining/MinerInfo.h"
#include "mining/MineralInfo.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "mining/views/MiningSceneView.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentViewPool.h"

namespace {

// The frame depends on the mineral's kind and its current HP section: id 3 in section 2 gives
// "mineral_3_2.png". A mineral without configuration uses id 0.
std::string mineralFrame(const MineralInfo* mineral) {
    const int id = mineral->getCfg() ? mineral->getCfg()->id : 0;
    return "mineral_" + std::to_string(id) + "_" + std::to_string(mineral->getHPSection()) + ".png";
}

// Grid coordinates come from dividing pixel positions by the cell size, so exact float comparison
// would miss equal cells.
bool same(float a, float b) { return std::fabs(a - b) < 1e-3F; }

// Returns null for negative coordinates and for a missing model, so callers can probe neighbours
// at the field's edge without checking first. A mineral that is returned may already have no HP
// left.
MineralInfo* mineralAt(float column, float row) {
    if (!Models::mining || column < 0 || row < 0) return nullptr;
    return Models::mining->getMineral({column, row});
}

// Shared by a plain tap and by the end of the reward box opening; without a controller the click
// is dropped.
void clickMiner(MinerInfo* miner) {
    if (Controllers::mining) Controllers::mining->clickMiner(miner);
}

}  // namespace

// Minerals.

int& MineralBatchView::breakCounter() {
    // Shared by all instances. Its address also serves as the scheduler target, which is how init
    // recognises a job that is already running.
    static int counter = -1;
    return counter;
}

MineralBatchView::~MineralBatchView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool MineralBatchView::init() {
    if (!engine::Layer::init()) return false;
    // The job captures the static counter and not this view, so it can keep running after the view
    // is destroyed. A view created later finds it scheduled and adds no second one.
    int* counter = &breakCounter();
    auto& scheduler = engine::Scheduler::instance();
    // One sound stands for every mineral destroyed within a tick.
    if (!scheduler.isScheduled(kBoomKey, counter))
        scheduler.schedule(
            [counter](float) {
            if (*counter < 1) return;
            *counter = 0;
            GameMusic::getInstance()->playSoundEffect("boom", false, 1.0F);
            },
            static_cast<const void*>(counter), 0.1F, false, kBoomKey);

    NotificationManager::getInstance()
        ->getImpl(MineralStatus_Hit)
        ->addObserver(
            MineralStatus_Hit,
            [this](const MineralStatus&, MineralInfo* mineral, const NoPayload&) { onMineralHit(mineral); }, this,
            nullptr, PRIORITY_NORMAL);

    MiningInfo* mining = Models::mining;
    // Without a model the layer stays empty but still counts as initialised. The sprite grid is
    // then empty too, and the bounds check in onMineralHit turns every hit away.
    if (!mining) return true;
    const engine::Size cell = MiningView::getMineralSize();
    const auto& matrix = mining->getMineralMatrix();
    // Mirrors the model's matrix as [row][column]. Cells without a mineral, or whose frame could
    // not be loaded, stay null.
    _sprites.assign(matrix.size(), {});
    for (std::size_t r = 0; r < matrix.size(); ++r) {
        _sprites[r].assign(matrix[r].size(), nullptr);
        for (std::size_t c = 0; c < matrix[r].size(); ++c) {
            MineralInfo* mineral = matrix[r][c];
            if (!mineral) continue;
            engine::Sprite* sprite = engine::Sprite::fromFrame(mineralFrame(mineral));
            if (!sprite) continue;
            // With the anchor at the lower left corner, column and row multiply straight into a
            // position: for cells of 100 by 80, column 2 and row 3 land at (200, 240).
            sprite->setAnchor({0, 0});
            // The pointer field carries the section number itself, not an address, so it must
            // never be dereferenced. onMineralHit reads it back to see whether the picture has to
            // change.
            sprite->setUserPointer(reinterpret_cast<void*>(static_cast<std::intptr_t>(mineral->getHPSection())));
            sprite->setPosition(cell.width * static_cast<float>(c), cell.height * static_cast<float>(r));
            addChild(sprite);
            _sprites[r][c] = sprite;
        }
    }
    return true;
}

void MineralBatchView::onMineralHit(MineralInfo* mineral) {
    if (!mineral) return;
    const int row = mineral->getRow();
    const int column = mineral->getColumn();
    if (row < 0 || column < 0 || row >= static_cast<int>(_sprites.size()) ||
        column >= static_cast<int>(_sprites[static_cast<std::size_t>(row)].size()))
        return;
    // A reference into the grid, so that clearing it below also empties the cell and later hits on
    // the same mineral are ignored.
    engine::Sprite*& sprite = _sprites[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (!sprite) return;
    // The explosion copies position and anchor from the sprite, so it has to be set up before the
    // sprite is removed. If the effect cannot be created, the mineral still disappears and the
    // break is still counted for the sound.
    if (mineral->getHP() < 1) {
        if (engine::Armature* bomb = engine::Armature::create("miningbom_effect")) {
            bomb->setPosition(sprite->position());
            bomb->setAnchor(sprite->anchor());
            bomb->playIndex(0);
            bomb->setMovementHandler([this](engine::Armature* a, engine::MovementEvent e, const std::string& m) {
                onArmatureEvent(a, e, m);
            });
            addChild(bomb);
        }
        sprite->removeFromParent();
        sprite = nullptr;
        ++breakCounter();
        return;
    }
    const int section = mineral->getHPSection();
    // Most of the work is avoided here: a hit that leaves the mineral in the same HP section needs
    // no new frame.
    if (static_cast<int>(reinterpret_cast<std::intptr_t>(sprite->userPointer())) == section) return;
    sprite->setFrame(mineralFrame(mineral));
    sprite->setUserPointer(reinterpret_cast<void*>(static_cast<std::intptr_t>(section)));
}

// The explosion removes itself once its movement ends; nothing else holds on to it.
void MineralBatchView::onArmatureEvent(engine::Armature* armature, engine::MovementEvent type,
                                       const std::string& movement) {
    if (type == engine::MovementEvent::Complete && movement == "effectbom" && armature) armature->removeFromParent();
}

// Miners.

MinerBatchView::~MinerBatchView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool MinerBatchView::init() {
    if (!engine::Layer::init()) return false;
    NotificationManager::getInstance()
        ->getImpl(MiningStatus_MinersChanged)
        ->addObserver(
            MiningStatus_MinersChanged,
            [this](const MiningStatus&, MiningInfo*, const MiningEvent&) { updateMiners(); }, this, nullptr,
            PRIORITY_NORMAL);
    // Miners already at work when the layer is created are shown at once, without waiting for the
    // next change notification.
    updateMiners();
    return true;
}

// Brings the children in line with the model: views of miners no longer working go, missing ones
// are added, and existing ones keep their position and animation. It can therefore run on every
// change.
void MinerBatchView::updateMiners() {
    MiningInfo* mining = Models::mining;
    // Collected first, because removing a child while walking through children() would change the
    // list being iterated.
    std::vector<engine::Node*> gone;
    for (engine::Node* child : children())
        if (!mining || !mining->getMinerIsWorking(child->tag())) gone.push_back(child);
    for (engine::Node* child : gone) child->removeFromParent();
    if (!mining) return;

    const engine::Size size = mining->getMineralMatrixSize();
    const std::vector<MinerInfo*> working = mining->getWorkingMiners();
    const float n = static_cast<float>(working.size());
    for (std::size_t i = 0; i < working.size(); ++i) {
        MinerInfo* miner = working[i];
        if (!miner || childByTag(miner->uid)) continue;
        MinerView* view = MinerView::create(miner);
        if (!view) continue;
        view->setTag(miner->uid);
        // Miners without a target line up centred on the top row. With 10 columns and 3 miners,
        // floor(3.5) gives column 3, so they take columns 3, 4 and 5. The index counts miners
        // already shown as well, which keeps newcomers on separate columns of the line.
        engine::Vec2 cell{std::floor((size.width - n) * 0.5F) + static_cast<float>(i), size.height - 1};
        if (MineralInfo* target = miner->getTarget()) cell = target->getPosition();
        view->setPositionInGrid(cell);
        addChild(view);
        // Needs the position set above, since it reads the cell from it; it then lets the miner
        // fall or enter its current state.
        view->adjustPosition();
    }
}

// One miner.

MinerView* MinerView::create(MinerInfo* miner) { return miner ? engine::create<MinerView>(miner) : nullptr; }

// The view borrows both the miner and its profile, so the miner record has to outlive it.
MinerView::MinerView(MinerInfo* miner) : ResidentView(miner->profile.get()), _miner(miner) {}

MinerView::~MinerView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool MinerView::init() {
    if (!ResidentView::init()) return false;
    setScale(kScale);
    entryState(STATE_RANKING);

    // Every status leads to the same call, which reads the state from the miner itself. The
    // footing is thus checked before the new state is shown.
    auto* miners = NotificationManager::getInstance()->getImpl(MinerStatus_Search);
    for (MinerStatus code : {MinerStatus_Search, MinerStatus_Rest, MinerStatus_Scoop, MinerStatus_Sleep,
                             MinerStatus_RewardWaiting, MinerStatus_Idle, MinerStatus_Ready})
        miners->addObserver(
            code, [this](const MinerStatus&, MinerInfo*, MineralInfo* const&) { adjustPosition(); }, this, _miner,
            PRIORITY_NORMAL);
    NotificationManager::getInstance()
        ->getImpl(MineralStatus_Hit)
        ->addObserver(
            MineralStatus_Hit,
            [this](const MineralStatus&, MineralInfo* mineral, const NoPayload&) {
        // Height of the feet in rows. At 4 the miner stands on row 3, so a broken mineral in row 3
        // or lower triggers a check, while one in row 4 is beside it and is ignored. Columns are
        // not compared here; adjustPosition looks only at the miner's own.
        const float rowValue = position().y / MiningView::getMineralSize().height;
        // Only a mineral below the body can leave the miner without footing.
        if (mineral && mineral->getHP() < 1 && rowValue >= static_cast<float>(mineral->getRow() + 1)) adjustPosition();
            },
            this, nullptr, PRIORITY_NORMAL);

    engine::Rect box;
    if (_armature) {
        if (engine::Bone* drill = _armature->bone("kuangzuan")) {
            drill->showDisplay(-1);
            if (engine::Skin* skin = engine::Skin::fromFrame("kuangzuan.png")) drill->addDisplay(skin, 0);
            drill->showDisplay(0);
            // The pool must dress this armature afresh for the next resident that borrows it.
            ResidentViewPool::getInstance()->forgetDress(_armature);
        }
        box = _armature->boundingBox();
    }
    // A layer with zero alpha that only marks the touchable area. Without an armature its size is
    // zero.
    auto* area = engine::ColourLayer::create({255, 0, 0, 0}, box.size.width, box.size.height);
    area->setContentSize(box.size);
    area->setIgnoreAnchor(false);
    // Turns the box's offset from the miner's origin into an anchor, so the area covers the drawn
    // body: an origin at x = -40 with a width of 80 gives 0.5. The check prevents division by
    // zero.
    if (box.size.width > 0 && box.size.height > 0)
        area->setAnchor({std::fabs(box.origin.x) / box.size.width, std::fabs(box.origin.y) / box.size.height});
    area->setTag(kTouchAreaTag);
    addChild(area);

    auto* listener = engine::TouchListener::create();
    listener->setSwallow(true);
    listener->onBegan = [this](const engine::Touch& touch) { return touchMiner(touch); };
    engine::EventDispatcher::instance().add(listener, area);
    return true;
}

// Puts the feet in the middle of the cell's top edge, so the miner stands on that cell, not in it.
// For cells of 100 by 80, cell (2, 3) gives (250, 320), which reads back as row value 4.
void MinerView::setPositionInGrid(engine::Vec2 cell) {
    const engine::Size size = MiningView::getMineralSize();
    setPosition(cell.x * size.width + size.width / 2, cell.y * size.height + size.height);
}

engine::Vec2 MinerView::targetCell() const {
    MineralInfo* target = _miner->getTarget();
    return target ? target->getPosition() : engine::Vec2{};
}

// Runs one step and then decides anew. _move must be cleared before adjustPosition is called,
// because that method returns early while a move is set and the miner would stop after a single
// step.
void MinerView::startMove(engine::Action* step) {
    _move = engine::action::sequence({step, engine::action::call([this] {
                                          _move = nullptr;
                                          adjustPosition();
                                      })});
    engine::runAction(this, _move);
}

void MinerView::adjustPosition() {
    // Flashing replaces whatever the miner is doing, so it skips the wait for a running step and
    // the fall check.
    if (_miner->getWorkState() == MinerWorkState_Flashing) {
        updateMinerState();
        return;
    }
    // Nothing is lost by returning: the end of the running step calls this method again and picks
    // up the latest state.
    if (_move) return;
    const engine::Size size = MiningView::getMineralSize();
    if (size.width <= 0 || size.height <= 0) return;
    const float cx = position().x / size.width;
    const float cy = position().y / size.height;
    // Snaps to the column's centre and the nearest row edge, removing drift left by actions: 2.48
    // becomes 2.5 and 3.96 becomes 4.
    const float gx = std::floor(cx) + 0.5F;
    const float gy = std::floor(cy + 0.5F);
    if (!same(cx, gx) || !same(cy, gy)) setPosition(gx * size.width, gy * size.height);
    // Searches downwards from the row under the feet for the first mineral with HP left, which is
    // the floor. With feet at 4 and the floor in row 1, the miner drops to 2; with the floor in
    // row 3 it already stands on it. A fall takes 0.3 seconds whatever its depth, and the state is
    // shown only after landing.
    for (int i = static_cast<int>(gy) - 1; i >= 0; --i) {
        MineralInfo* below = mineralAt(gx - 0.5F, static_cast<float>(i));
        if (!below || below->getHP() < 1) continue;
        if (gy > static_cast<float>(i + 1)) {
            startMove(engine::action::moveTo(0.3F, {gx * size.width, size.height * static_cast<float>(i + 1)}));
            return;
        }
        break;
    }
    updateMinerState();
}

void MinerView::clearEffect() {
    if (!_effect) return;
    _effect->removeFromParent();
    _effect = nullptr;
}

void MinerView::updateMinerState() {
    // Stopping the actions also drops the callback that would have cleared _move, so it is cleared
    // by hand.
    if (_move) {
        engine::stopActions(this);
        _move = nullptr;
    }
    // The crazy overlay is independent of the work state: it is created once, survives state
    // changes and goes when the scoop state changes back.
    if (_miner->getScoopState() == MinerScoopState_Crazy) {
        if (!_crazy && (_crazy = engine::Armature::create("kuang_bq"))) {
            _crazy->playIndex(0);
            addChild(_crazy, -1);
        }
    } else if (_crazy) {
        _crazy->removeFromParent();
        _crazy = nullptr;
    }
    // Digging, sleeping and reward effects share one slot, so the old one has to go before the new
    // state fills it.
    clearEffect();
    const float rowValue = position().y / MiningView::getMineralSize().height;
    switch (_miner->getWorkState()) {
    case MinerWorkState_Scooping: scoop(); break;
    case MinerWorkState_RewardWaiting: showReward(); break;
    case MinerWorkState_Sleep: sleep(); break;
    case MinerWorkState_Walking:
        if (_miner->getTarget()) moveToCoor(targetCell());
        else playArmature(ACTION_STAND, -1);
        break;
    case MinerWorkState_Ready:
        // A target level with the feet is dug sideways, otherwise downwards. The pose is frozen
        // until scoop resumes the armature.
        playArmature(same(targetCell().y, rowValue) ? ACTION_MINING_L : ACTION_MINING_D, -2);
        if (_armature) _armature->pause();
        break;
    case MinerWorkState_Flashing:
        if (_miner->getTarget()) flashToCoor(targetCell());
        else playArmature(ACTION_STAND, -1);
        break;
    default: playArmature(ACTION_STAND, -1); break;
    }
}

// Advances one column towards the target, or reports arrival if the miner already stands on top of
// it or right beside it. For target (2, 3), that means column 2 with feet at 4, or column 1 or 3
// with feet at 3.
void MinerView::moveToCoor(engine::Vec2 target) {
    const engine::Size size = MiningView::getMineralSize();
    const float cx = position().x / size.width - 0.5F;
    const float cy = position().y / size.height;
    // A direction of 1 means the target is to the left or in the same column, so the step has the
    // opposite sign: from column 5 to column 2, dir is 1 and dx is minus one cell width.
    const float dir = cx >= target.x ? 1.0F : -1.0F;
    setFacing(dir);
    const bool below = same(cx, target.x) && same(cy, target.y + 1);
    const bool beside = same(cy, target.y) && (same(cx, target.x + 1) || same(cx, target.x - 1));
    if (below || beside) {
        if (Controllers::mining) Controllers::mining->onMinerMoveEnd(_miner);
        return;
    }
    const float dx = -dir * size.width;
    engine::Action* step = nullptr;
    // A mineral in the neighbouring cell blocks walking, so the miner jumps onto it, one column
    // over and one row up.
    if (mineralAt(cx - dir, cy)) step = engine::action::jumpBy(0.7F, {dx, size.height}, size.height, 1);
    else if (cy > 0 && !mineralAt(cx, cy - 1))
        step = engine::action::jumpBy(0.7F, {dx, -size.height}, size.height * 0.5F, 1);
    else step = engine::action::moveBy(1.0F, {dx, 0});
    playArmature(ACTION_WALK, -1);
    startMove(step);
}

// Places the miner on top of the target, with no steps between. Arrival is reported through the
// scheduler, so the controller is not called back while updateMinerState is still in its switch.
void MinerView::flashToCoor(engine::Vec2 target) {
    setPositionInGrid(target);
    MinerInfo* miner = _miner;
    scheduleOnce(
        [miner](float) {
        if (Controllers::mining) Controllers::mining->onMinerMoveEnd(miner);
        },
        0.0F, "flash to coor");
}

void MinerView::scoop() {
    engine::Armature* effect = engine::Armature::create("mining_effect");
    const float rowValue = position().y / MiningView::getMineralSize().height;
    // Feet at 3 with a target in row 3 means digging sideways; feet at 4 means digging down. The
    // body and the effect must use the same choice.
    const bool side = same(targetCell().y, rowValue);
    playArmature(side ? ACTION_MINING_L : ACTION_MINING_D, -2);
    if (effect) {
        _effect = effect;
        effect->setScaleX(getFacing() > 0 ? 1.0F : -1.0F);
        effect->playIndex(side ? 1 : 0);
        const float interval = _miner->getScoopInterval();
        // Matches the effect to the digging pace: an interval of 2 plays it at half speed. An
        // interval of zero or less falls back to normal speed.
        effect->setSpeed(interval > 0 ? 1.0F / interval : 1.0F);
        addChild(effect);
    }
    // The Ready state may have left the armature paused.
    if (_armature) _armature->resume();
}

void MinerView::sleep() {
    playArmature(ACTION_SLEEP, -1);
    if (engine::Armature* effect = engine::Armature::create("sleep_mov")) {
        _effect = effect;
        effect->playIndex(0);
        effect->setScaleX(getFacing() > 0 ? 1.0F : -1.0F);
        addChild(effect, 3000);
    }
}

// Gold needs no box, only a sound, and a missing reward just leaves the miner standing. For other
// rewards a box waits for a tap; its tag tells touchMiner that the current effect is one.
void MinerView::showReward() {
    RewardCfg* reward = _miner->getWaitingReward();
    if (!reward || (reward->type == RewardType_Resource && reward->cfgid == ResourceId_Gold)) {
        playArmature(ACTION_STAND, -1);
        if (reward) GameMusic::getInstance()->playSoundEffect("coins", false, 1.0F);
        return;
    }
    playArmature(ACTION_CHEER, -1);
    if (engine::Armature* box = engine::Armature::create("box_mov")) {
        _effect = box;
        box->setTag(kRewardBoxTag);
        box->setMovementHandler(
            [this](engine::Armature* a, engine::MovementEvent e, const std::string& m) { onArmatureEvent(a, e, m); });
        box->playIndex(0, -1, 1);
        addChild(box);
    }
}

bool MinerView::touchMiner(const engine::Touch& touch) {
    engine::Node* area = childByTag(kTouchAreaTag);
    if (!area) return false;
    const engine::Rect local = area->boundingBox();
    engine::Rect hit{toWorld(local.origin), local.size};
    auto inside = [&hit](engine::Vec2 p) {
        return p.x >= hit.origin.x && p.x <= hit.origin.x + hit.size.width && p.y >= hit.origin.y &&
               p.y <= hit.origin.y + hit.size.height;
    };
    // A waiting box takes the tap before the miner does. Once opened it is released from _effect,
    // so a second tap cannot open it again and a state change cannot remove it halfway through.
    if (_effect && _effect->tag() == kRewardBoxTag) {
        // The origin stays put, so the touchable area grows only upwards.
        hit.size.height += 50;
        if (!inside(touch.location)) return false;
        auto* box = static_cast<engine::Armature*>(_effect);
        if (engine::Bone* diamond = box->bone("diamond")) {
            diamond->showDisplay(-1);
            RewardCfg* reward = _miner->getWaitingReward();
            if (engine::Sprite* icon =
                    ViewHelper::getMaterialIcon(reward ? static_cast<int>(reward->cfgid) : 0, false)) {
                icon->setAnchor({0.5F, 0.5F});
                diamond->addDisplay(icon, 1);
            }
            diamond->showDisplay(1);
        }
        engine::runAction(box, engine::action::scaleTo(0.5F, 1.0F));
        box->playIndex(1);
        // The reward is paid once the opening has played, from the armature event.
        _effect = nullptr;
        GameMusic::getInstance()->playSoundEffect("reward", false, 1.0F);
        return false;
    }
    if (inside(touch.location)) clickMiner(_miner);
    return false;
}

// Reacts only to the end of the opening, not to the waiting animation. The box has to be removed
// here because _effect no longer refers to it.
void MinerView::onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) {
    if (type != engine::MovementEvent::Complete || movement != "boxmov_2" || !armature) return;
    armature->removeFromParent();
    clickMiner(_miner);
}

// Goes straight to the step logic without the alignment and fall check of adjustPosition, so it
// expects a miner that is aligned to the grid and not moving.
void MinerView::moveToMineral() {
    if (_miner->getTarget()) moveToCoor(targetCell());
}

// Only shows the standing pose; no step is started.
void MinerView::randomWalk() { playArmature(ACTION_STAND, -1); }

void MinerView::haveARest() { playArmature(ACTION_STAND, -1); }

// Shows the same frozen pose as the Ready case of updateMinerState, but leaves a running move and
// the current effect alone.
void MinerView::showReadyState() {
    const float rowValue = position().y / MiningView::getMineralSize().height;
    playArmature(same(targetCell().y, rowValue) ? ACTION_MINING_L : ACTION_MINING_D, -2);
    if (_armature) _armature->pause();
}
