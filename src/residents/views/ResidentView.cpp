/*
 * Shows one resident as an animated figure whose behaviour depends on a state. entryState sets the
 * state and checkState picks a movement for it; when that movement or walk ends, onWalkEnd picks
 * the next, or removes the view if it is a visitor. Armatures, speech bubbles and cheer lights are
 * borrowed from ResidentViewPool and must go back without callbacks into this view. The chosen
 * action is remembered even while no armature is present, so a figure can be taken away and shown
 * again.
 */
#include "residents/views/ResidentView.h"

#include <cmath>
#include <cstdio>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "framework/AppDelegate.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "framework/ViewConfig.h"
#include "residents/views/ResidentTalkTipsView.h"
#include "residents/views/ResidentTipsView.h"
#include "residents/views/ResidentViewPool.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"

const std::map<int, std::string>& ResidentView::ARMATURE_NAME() {
    static const std::map<int, std::string> table = {
        {ACTION_STAND, "stand"},       {ACTION_WALK, "walk"},   {ACTION_SMILE, "smile"},
        {ACTION_DANCE, "dance01"},     {ACTION_CHEER, "cheer"}, {ACTION_MINING_L, "mining_l"},
        {ACTION_MINING_D, "mining_d"}, {ACTION_SLEEP, "sleep"},
    };
    return table;
}

namespace {

constexpr float kTalkSeconds = 3.0F;
constexpr ElevatorTaskType kVIPTaskKinds[] = {ElevatorTaskType_VIPDecorating, ElevatorTaskType_VIPFastSell,
                                              ElevatorTaskType_VIPStartSell};

float windowWidth() { return engine::Director::instance().windowSize().width; }

long roll(long lo, long hi) { return Utils::getRandomNumber(lo, hi); }

}  // namespace

ResidentView::ResidentView(ResidentInfo* resident) : _resident(resident) {}

// This view keeps the resident alive itself; _resident points at the owned object, so the other
// methods need not tell the two cases apart.
ResidentView::ResidentView(std::unique_ptr<ResidentInfo> own) : _own(std::move(own)) { _resident = _own.get(); }

// Observers go first, so no dress event arrives during the teardown; then the borrowed bubble,
// light and armature are returned.
ResidentView::~ResidentView() {
    NotificationManager::getInstance()->removeObserverAll(this);
    closeTalkTips();
    closeArmature();
}

bool ResidentView::init() {
    if (!engine::Node::init()) return false;
    _root = engine::Node::create();
    addChild(_root, kRootZ);
    // Two levels on purpose: walking moves _root, which also carries bubbles and tips, while only
    // this inner container is mirrored, so text never flips with the figure.
    _armatureContainer = engine::Node::create();
    _root->addChild(_armatureContainer, kArmatureTag, kArmatureTag);
    // Only a decoratable resident can change clothes, and the observer is tied to this resident
    // alone.
    if (_resident && _resident->getIsDecoratable()) {
        auto* channel = NotificationManager::getInstance()->getImpl(ResidentStatus_Dressed);
        channel->addObserver(
            ResidentStatus_Dressed,
            [this](const ResidentStatus&, ResidentInfo*, const NoPayload&) { onChangeDressEvent(); }, this, _resident,
            PRIORITY_NORMAL);
    }
    checkState();
    return true;
}

// Keeps the node's own scale positive and turns a minus sign into a flip of the figure. -0.6 gives
// scale 0.6 and reverses the current facing, so a second call with -0.6 turns it back.
void ResidentView::setScaleX(float scale) {
    engine::Node::setScaleX(std::fabs(scale));
    if (scale < 0 && _armatureContainer) setFacing(-getFacing());
}

float ResidentView::getFacing() const { return _armatureContainer ? _armatureContainer->scaleX() : 1.0F; }

void ResidentView::setFacing(float facing) {
    if (_armatureContainer) _armatureContainer->setScaleX(facing < 0 ? -1.0F : 1.0F);
}

void ResidentView::entryState(int state) {
    _state = state;
    // A walk under way belongs to the state that started it.
    engine::stopActions(_root);
    switch (state) {
    case STATE_ROOM:
    case STATE_FIND_GAME:
        // These two states place the figure but do not fetch an armature; it appears with
        // setViewEnable(true).
        _root->setPosition(getRoomRandomPosX(), 0.0F);
        setFacing(1.0F);
        break;
    case STATE_ELEVATOR:
    case STATE_VISITOR:
    case STATE_BOX:
    case STATE_RANKING:
    case STATE_PLAYER_INFO:
    case STATE_AVATAR_CHOICE:
    case STATE_SHOP_PORTRAIT:
        // Fetched before checkState runs, because a talk is considered only when there is an
        // armature.
        showArmature();
        setFacing(-1.0F);
        break;
    case STATE_STILL: showArmature(); break;
    default: break;
    }
    checkState();
}

// The dream job is tested before the dream industry, so a resident with both cheers.
void ResidentView::playByDream() {
    if (_resident && _resident->getIsDreamJob()) playArmature(ACTION_CHEER, 0);
    else if (_resident && _resident->getIsDreamIndustry()) playArmature(ACTION_SMILE, 0);
    else playArmature(ACTION_STAND, 0);
}

// Chooses the next movement for the current state, and runs again each time a movement ends.
void ResidentView::checkState() {
    switch (_state) {
    case STATE_NONE:
    case STATE_ELEVATOR:
    case STATE_AVATAR_CHOICE: playArmature(ACTION_STAND, 0); break;
    case STATE_ROOM: {
        // Of 100 rolls, 1 to 44 walk, 45 to 74 stand, 75 to 94 smile, and the last six cheer for a
        // dream job or stand otherwise.
        const long r = roll(1, 100);
        if (r <= 44) {
            walk(getRoomRandomPosX());
        } else if (r <= 74) {
            playArmature(ACTION_STAND, 0);
        } else if (r <= 94) {
            playArmature(ACTION_SMILE, 0);
        } else {
            playArmature(_resident && _resident->getIsDreamJob() ? ACTION_CHEER : ACTION_STAND, 0);
        }
        break;
    }
    case STATE_VISITOR:
        // A visitor walks to the window's width once; onWalkEnd then removes the view.
        walk(windowWidth());
        if (getIsVIP()) showVIPLight();
        break;
    case STATE_BOX:
    case STATE_PLAYER_INFO:
    case STATE_SHOP_PORTRAIT: playByDream(); break;
    case STATE_RANKING: {
        const long r = roll(1, 100);
        // Rolls 1 to 14 stand, 15 to 29 smile and the other 71 cheer.
        playArmature(r <= 14 ? ACTION_STAND : r <= 29 ? ACTION_SMILE : ACTION_CHEER, 0);
        break;
    }
    case STATE_FIND_GAME: playArmature(ACTION_CHEER, 0); break;
    default: break;
    }
    if (_armature && !_talk) checkTalk();
}

void ResidentView::checkTalk() {
    if (_state != STATE_ROOM && _state != STATE_SHOP_PORTRAIT) return;
    const ResidentTalkCfg* cfg = Configures::residentTalk;
    if (!cfg || !_resident) return;
    const int chance = _state == STATE_ROOM ? cfg->randomTime[0] : cfg->randomWindow[0];
    // Needed apart from the roll below: that roll can be 0, which would pass even with a chance of
    // 0. A chance of 30 lets the 31 values from 0 to 30 through.
    if (chance == 0) return;
    if (roll(0, 100) > chance) return;

    // Collects the situations that fit, then draws one evenly. Without a shop there is a single
    // candidate; with one there are three: job match, working or resting, and exhibition.
    std::vector<int> situations;
    ShopInfo* shop = _resident->getShop();
    if (!shop) {
        situations.push_back(TALK_NULLWORK);
    } else {
        situations.push_back(_resident->getIsDreamJob()        ? TALK_DREAM
                             : _resident->getIsDreamIndustry() ? TALK_HAPPY
                                                               : TALK_UNHAPPY);
        situations.push_back(_resident->getIsWorking() ? TALK_WORK : TALK_REST);
        // The levels are added up, so one exhibit above level 0 is enough for the
        // filled-exhibition lines.
        int levels = 0;
        for (int level : shop->getExhibitionLevels()) levels += level;
        situations.push_back(levels > 0 ? TALK_EXHIBIT_F : TALK_EXHIBIT_E);
    }
    const int situation = situations[static_cast<std::size_t>(roll(0, static_cast<long>(situations.size()) - 1))];
    const std::vector<ResidentTalkItem*>* lines = cfgAt(cfg->talks, static_cast<ResidentTalkType>(situation));
    if (!lines || lines->empty()) return;
    const ResidentTalkItem* line = (*lines)[static_cast<std::size_t>(roll(0, static_cast<long>(lines->size()) - 1))];

    ResidentTalkTipsView* bubble = ResidentViewPool::getInstance()->getResidentTalkView();
    if (!bubble) return;
    bubble->setTalkCfg(line);
    _root->addChild(bubble, kTipsTag, kTipsTag);
    _talk = bubble;
    // On the view itself, so a state change does not cut the bubble short.
    engine::Action* close = engine::action::sequence(
        {engine::action::delay(kTalkSeconds), engine::action::call([this] { closeTalkTips(); })});
    close->setTag(kTalkActionTag);
    engine::runAction(this, close);
}

void ResidentView::closeTalkTips() {
    // Stops the pending close first, or it could later cut short a newer bubble.
    engine::stopActionsByTag(this, kTalkActionTag);
    if (!_talk) return;
    ResidentTalkTipsView* bubble = _talk;
    // Cleared before the hand-back, so the view no longer refers to a bubble the pool may lend to
    // another.
    _talk = nullptr;
    ResidentViewPool::getInstance()->disposeResidentTalkView(bubble);
}

void ResidentView::setViewEnable(bool enable) {
    if (enable) {
        showArmature();
        return;
    }
    // State, action and loop are kept, so enabling the view again resumes the last chosen
    // movement.
    closeTalkTips();
    closeArmature();
}

void ResidentView::setMaxOffsetX(float width) { _maxOffsetX = width < 0.0F ? 0.0F : width; }

// A share of 1 to 100 percent of the width: with a maximum of 200, a roll of 50 gives 100 and the
// smallest result is 2.
float ResidentView::getRoomRandomPosX() { return _maxOffsetX * static_cast<float>(roll(1, 100)) / 100.0F; }

void ResidentView::playArmature(int action, int loop) {
    auto it = ARMATURE_NAME().find(action);
    if (it == ARMATURE_NAME().end()) return;
    // Stored before the armature check, so showArmature can start this action once it has an
    // armature.
    _action = action;
    _loop = loop;
    if (!_armature) return;
    // A movement that is already current is not restarted, and so brings no second cheer light.
    if (_armature->currentMovement() != it->second) {
        _armature->play(it->second, -1, loop);
        if (action == ACTION_CHEER) showCheerLight();
    }
}

void ResidentView::showArmature() {
    // Calling this with a figure already shown changes nothing.
    if (_armature || !_resident || !_resident->getCfg()) return;
    engine::Armature* armature = ResidentViewPool::getInstance()->getResidentArmature(_resident->getCfg()->bone);
    if (!armature) return;
    _armature = armature;
    _armatureContainer->addChild(armature);
    std::vector<int> bones = _resident->getBones();
    ResidentViewPool* pool = ResidentViewPool::getInstance();
    const std::vector<int>* dressed = pool->dressOf(armature);
    // Dressing is skipped when the pool's record says the armature already wears these skins.
    if (!dressed || *dressed != bones) {
        for (std::size_t i = 0; i < bones.size(); ++i) changeBone(static_cast<int>(i), bones[i]);
        // Must follow the loop, because each changeBone that finds its bone group erases the
        // record.
        pool->setDress(armature, std::move(bones));
    }
    // Set before playing, so the end of the first movement is heard too.
    armature->setMovementHandler(
        [this](engine::Armature* a, engine::MovementEvent e, const std::string& m) { onArmatureEvent(a, e, m); });
    playArmature(_action, _loop);
}

void ResidentView::closeArmature() {
    ResidentViewPool* pool = ResidentViewPool::getInstance();
    if (_cheerLight) {
        LightEffectView* light = _cheerLight;
        _cheerLight = nullptr;
        // The completion callback would return the light to the pool a second time.
        light->setCompleteFun(nullptr);
        // Cut short: its pending end must not reach whoever borrows it next.
        engine::stopActions(light);
        if (light->getArmature()) light->getArmature()->stop();
        pool->disposeCheerLight(light);
    }
    if (!_armature) return;
    engine::Armature* armature = _armature;
    _armature = nullptr;
    // The handler captures this view and must not stay on an armature that another view may
    // borrow.
    armature->setMovementHandler(nullptr);
    pool->disposeResidentArmature(armature);
}

void ResidentView::changeDress(const std::vector<int>& skins) {
    if (!_armature) return;
    // The position in the list is the bone type and the value is the skin id.
    for (std::size_t i = 0; i < skins.size(); ++i) changeBone(static_cast<int>(i), skins[i]);
}

void ResidentView::updateDress() {
    if (_armature && _resident) changeDress(_resident->getBones());
}

void ResidentView::changeBone(int type, int skinId) {
    if (!_armature) return;
    auto group = ViewConfig::RESIDENT_BONES().find(static_cast<ViewConfig::enum_ResidentBoneType>(type));
    if (group == ViewConfig::RESIDENT_BONES().end()) return;
    // After a change to a single bone the recorded dress no longer describes the armature.
    ResidentViewPool::getInstance()->forgetDress(_armature);
    char frame[128] = {0};
    for (const std::string& name : group->second) {
        engine::Bone* bone = name.empty() ? nullptr : _armature->bone(name);
        if (!bone) continue;
        // The old skin is hidden first, so a skin id without a frame leaves the bone bare rather
        // than in its former look.
        bone->showDisplay(-1, true);
        std::snprintf(frame, sizeof frame, "%s_%d.png", name.c_str(), skinId);
        if (engine::Skin* skin = engine::Skin::fromFrame(frame)) {
            bone->addDisplay(skin, 0);
            bone->showDisplay(0, true);
        }
    }
}

void ResidentView::onChangeDressEvent() { updateDress(); }

void ResidentView::walk(float x) {
    const float from = _root->position().x;
    // Moving right needs the mirrored figure; moving left, or not at all, uses the unmirrored one.
    setFacing(x > from ? -1.0F : 1.0F);
    const int design = ResolutionManager::getInstance()->designIndex ? 1 : 0;
    // Constant speed: a distance of 300 at a speed of 100 takes 3 seconds.
    const float seconds = std::fabs(x - from) / WALK_SPEED[design];
    // Ends an earlier walk together with its callback, so onWalkEnd is not reached from both.
    engine::stopActions(_root);
    engine::runAction(_root, engine::action::sequence({engine::action::moveTo(seconds, {x, 0.0F}),
                                                       engine::action::call([this] { onWalkEnd(); })}));
    // The animation loops for as long as the move lasts; the move, not the animation, decides when
    // the walk is over.
    playArmature(ACTION_WALK, 1);
}

void ResidentView::onWalkEnd() {
    if (_state != STATE_VISITOR) {
        // A figure left off screen (a list cell queued for reuse) may outlive its resident: it
        // picks its next movement only while it is shown.
        if (isRunning()) checkState();
        return;
    }
    closeTalkTips();
    closeArmature();
    // Comes last, since leaving the parent may destroy this view.
    removeFromParent();
}

void ResidentView::onArmatureEvent(engine::Armature*, engine::MovementEvent type, const std::string& movement) {
    if (type != engine::MovementEvent::Complete) return;
    // A finished walk cycle is not the end of the walk; the move action reports that itself. Other
    // movements, once complete, lead to the next choice.
    if (movement == ARMATURE_NAME().at(ACTION_WALK)) return;
    onWalkEnd();
}

// Compares configuration ids with the guests of the three VIP elevator tasks; missing settings or
// an unknown resident count as no VIP.
bool ResidentView::getIsVIP() const {
    if (!_resident || !_resident->getCfg() || !Configures::system) return false;
    const auto& guests = Configures::system->elevatorTaskResidentCfgIds;
    for (ElevatorTaskType kind : kVIPTaskKinds) {
        auto it = guests.find(kind);
        if (it != guests.end() && it->second && it->second->id == _resident->getCfg()->id) return true;
    }
    return false;
}

void ResidentView::showVIPLight() {
    LightEffectView* light = LightEffectView::create("VIP_light1");
    if (!light) return;
    _root->addChild(light, kVIPLightTag, kVIPLightTag);
    light->show(false);
}

void ResidentView::showCheerLight() {
    // One light at a time; a second cheer while it plays needs none of its own.
    if (_cheerLight) return;
    LightEffectView* light = ResidentViewPool::getInstance()->getCheerLight();
    if (!light) return;
    _cheerLight = light;
    _root->addChild(light, kCheerLightTag, kCheerLightTag);
    light->setCompleteFun([this, light] {
        // Clears the field only if it still refers to this light, so a newer one is not forgotten.
        if (_cheerLight == light) _cheerLight = nullptr;
        ResidentViewPool::getInstance()->disposeCheerLight(light);
    });
    light->show(false);
}

void ResidentView::addTips(int number) {
    removeTips();
    ResidentTipsView* tips = ResidentTipsView::create();
    tips->setContent(number);
    _root->addChild(tips, kTipsTag, kTipsTag);
    // The height follows the window: a width of 1000 puts the tip 230 above the root.
    tips->setPosition(0.0F, 0.23F * windowWidth());
    _tips = tips;
}

void ResidentView::addTips(int materialId, int count) {
    removeTips();
    ResidentTipsView* tips = ResidentTipsView::create();
    tips->setContent(materialId, count);
    _root->addChild(tips, kTipsTag, kTipsTag);
    tips->setPosition(0.0F, 0.23F * windowWidth());
    _tips = tips;
}

void ResidentView::removeTips() {
    if (!_tips) return;
    ResidentTipsView* tips = _tips;
    _tips = nullptr;
    // Removed through the stored pointer rather than by tag, because a speech bubble uses kTipsTag
    // on the same parent.
    tips->removeFromParent();
}
