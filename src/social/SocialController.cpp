/*
 * Handles login, logout, friends, visits to other towers and the requests to the game server
 * behind them. Most requests go through requestServer, which manages the waiting box, reports
 * failures and passes the reply on to a callback. Replies arrive later, so callbacks look the
 * controllers and models up again and keep uids or box ids instead of pointers. A visit replaces
 * the loaded models with another player's while Models::isVisiting is set, and clickBackHome loads
 * the own ones again. A logout clears models and controllers, this one included, and schedules a
 * restart.
 */
#include "social/SocialController.h"

#include <cstdio>
#include <exception>
#include <map>

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/Settings.h"
#include "framework/BoxArgs.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/SceneController.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "framework/WaitingBox.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/Pay.h"
#include "mining/MinerInfo.h"
#include "mining/MiningInfo.h"
#include "netkit/ServerEnvelope.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "progress/AchievementController.h"
#include "social/SocialInfo.h"
#include "social/VisitCache.h"
#include "social/views/FriendMainUI.h"
#include "social/views/LoginSceneView.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"

#ifndef WARELOFT_PAY_LOG_BASE
// A build can define its own base address; payLogBase copies this value on its first call.
#define WARELOFT_PAY_LOG_BASE "https://stats.wareloft.invalid"
#endif

namespace {

constexpr const char* kTag = "social";

// Process-wide: they outlive a logout and the controller that set them.
// By box id: a box closed by someone else (a scene change) leaves nothing to point at.
int _pSearchBox = 0;
int _pRewardBox = 0;
bool _bUploading = false;
bool _bUploadStarted = false;
// Shows of the waiting box whose reply has not come back yet.
int s_waitingShown = 0;
// The game is ending after its fatal notice: requests that fail the same way show no second one.
bool s_fatalShown = false;
// The reward box keeps a pointer to what it shows.
BoxMaterials s_rewardShown;

// The restart outlives every controller, so it is scheduled on a target of its own.
const char s_restartTarget = 0;

// Login steps show this box directly, without raising s_waitingShown. Only showWaiting and
// closeWaiting keep that counter, so resetServerClient takes back the shows of requests and leaves
// those of a login alone.
WaitingBox* waitingBox() { return GameView::getInstance()->getWaittingBox(); }

void showWaiting() {
    ++s_waitingShown;
    waitingBox()->show();
}

void closeWaiting() {
    // The counter stops at zero, so a close beyond the counted shows cannot make it negative and
    // upset the loop in resetServerClient.
    if (s_waitingShown > 0) --s_waitingShown;
    waitingBox()->close();
}

// A missing text never stops the caller: with no entry for 42, for example, the log gets a line
// and the player sees "#42".
std::string infoText(int id) {
    try {
        return cfgAt(Configures::infos, static_cast<InfoKey>(id));
    } catch (const std::out_of_range&) {
        engine::logTag(engine::LogLevel::Error, kTag, "text %d missing", id);
        return "#" + std::to_string(id);
    }
}

// Looks for the code's own text first, then for the text of kUnreachableCode, and last falls back
// to the number itself, so code 777 with neither text gives "#777". The table may be absent
// altogether.
std::string serverCodeText(int code) {
    if (Configures::serverCodes) {
        auto it = Configures::serverCodes->find(code);
        if (it != Configures::serverCodes->end()) return it->second;
        it = Configures::serverCodes->find(SocialController::kUnreachableCode);
        if (it != Configures::serverCodes->end()) return it->second;
    }
    engine::logTag(engine::LogLevel::Error, kTag, "server code %d has no text, nor has 505", code);
    std::string text = std::to_string(code);
    // A char inserted, not "#" + text: GCC 12 at -O3 warns falsely (-Wrestrict) inside that operator+.
    text.insert(text.begin(), '#');
    return text;
}

// Without a box controller the notice is dropped, and the ok callback with it. Code that depends
// on ok, such as ending the game, therefore checks Controllers::box first.
void notice(const std::string& text, const BoxController::ButtonCallback& ok = {}) {
    if (Controllers::box) Controllers::box->showNoticeView(text, ok);
}

// Zero stands for no box, and closeBox ignores it, so the result can be stored without a check.
int boxId(const BoxViewBase* box) { return box ? box->getBoxId() : 0; }

// Closes the box with that id while it is open.
void closeBox(int id) {
    if (id == 0 || !Controllers::box) return;
    if (BoxViewBase* box = GameView::getInstance()->getBoxById(id)) Controllers::box->closeBox(box);
}

BoxViewBase* showBox(GameView::enum_BoxType type, void* a = nullptr, void* b = nullptr) {
    return Controllers::box ? Controllers::box->showBox(type, a, b) : nullptr;
}

// Accepts a null reply or one that is not an object, where FindMember would not be allowed. The
// pointer leads into the reply and is valid only as long as that document is.
const rapidjson::Value* member(const rapidjson::Document* reply, const char* name) {
    if (!reply || !reply->IsObject()) return nullptr;
    auto it = reply->FindMember(name);
    return it == reply->MemberEnd() ? nullptr : &it->value;
}

// The member, or a null value when it is missing.
const rapidjson::Value& memberOrNull(const rapidjson::Document* reply, const char* name) {
    // One shared null value that lives until the process ends, so returning a reference to it is
    // fine.
    static const rapidjson::Value null;
    const rapidjson::Value* value = member(reply, name);
    return value ? *value : null;
}

rapidjson::Document requestWith(std::initializer_list<std::pair<const char*, int>> members) {
    rapidjson::Document doc(rapidjson::kObjectType);
    // StringRef stores the pointer without copying the text, so the names must outlive the
    // document; string literals do.
    for (const auto& [name, value] : members) doc.AddMember(rapidjson::StringRef(name), value, doc.GetAllocator());
    return doc;
}

// During a visit Models::user is the visited player, so this is the uid of the tower's owner; it
// is 0 when no user is loaded.
int visitedUid() { return Models::user ? Models::user->getUId() : 0; }

// The rewards of a reply's "value" that may be granted, each a new record.
std::vector<RewardCfg*> rewardsOf(const rapidjson::Document* reply, bool needAllMembers) {
    // The caller owns the returned records and must delete them. Entries that are no objects,
    // cannot be read or may not be granted are skipped one by one, so a bad entry does not cost
    // the player the good ones.
    std::vector<RewardCfg*> rewards;
    const rapidjson::Value* value = member(reply, "value");
    if (!value || !value->IsArray()) return rewards;
    for (const auto& entry : value->GetArray()) {
        // With needAllMembers an entry must name type, cfgid and count itself. Without it, a
        // partial object is still read and then judged by isGrantable.
        const bool complete =
            entry.IsObject() && entry.HasMember("type") && entry.HasMember("cfgid") && entry.HasMember("count");
        if (!entry.IsObject() || (needAllMembers && !complete)) {
            engine::logTag(engine::LogLevel::Warn, kTag, "compensation skipped (not a reward)");
            continue;
        }
        auto* reward = new RewardCfg();
        bool read = true;
        try {
            reward->initWithJson(entry);
        } catch (const std::exception& e) {
            engine::logTag(engine::LogLevel::Warn, kTag, "compensation skipped (unreadable): %s", e.what());
            read = false;
        }
        if (read && SocialController::isGrantable(*reward)) rewards.push_back(reward);
        else delete reward;
    }
    return rewards;
}

// The save travels as a JSON string that itself contains JSON, so it is parsed a second time here.
// On success doc holds the parsed save. The length is passed along so that a zero character inside
// the text does not cut it short.
bool isValidJsonText(const rapidjson::Value* text, rapidjson::Document& doc) {
    return text && text->IsString() && JsonLoader::parseText(doc, {text->GetString(), text->GetStringLength()});
}

void friendAdded() {
    if (Controllers::achievement) Controllers::achievement->addFriend();
}

// The visit's UI, when it is the one showing.
FriendMainUI* friendUI() { return dynamic_cast<FriendMainUI*>(GameView::getInstance()->getCurUIView()); }

void setFriendsMiner(const rapidjson::Value& friends) {
    if (Models::mining) Models::mining->setFriendsMiner(friends);
}

}  // namespace

// The flag outlives the controllers, so a new one clears it; otherwise a fatal result after a new
// login would end without any notice.
SocialController::SocialController() { s_fatalShown = false; }

// The listener is cleared only if it is still this controller, which leaves one that registered
// later untouched.
SocialController::~SocialController() {
    // The QQ component outlives the controllers: its reports must not reach a deleted one.
    if (MobileQQCenter* qq = MobileQQCenter::m_sInstance; qq && qq->getListener() == this) qq->setListener(nullptr);
}

void SocialController::showNotice(int textId) { notice(infoText(textId)); }

// Tells the player as well as answering: true means that the notice has already been asked for and
// the caller should just stop.
bool SocialController::saysOffline() {
    if (!WeakClient::getInstance()->isOffline()) return false;
    notice(infoText(kOfflineText));
    return true;
}

// --- requests ---------------------------------------------------------------------------------

void SocialController::requestServer(const std::string& action, const rapidjson::Document& request,
                                     const ServerCallback& callback, bool withWaiting) {
    if (withWaiting) showWaiting();
    // The lambda holds copies of the callback and the action and does not capture this, because
    // the reply can come after a logout has deleted the controller.
    ServerCallback cb = callback;
    WeakClient::getInstance()->send(action, request, [cb, withWaiting, action](int code, rapidjson::Document* reply) {
        // The waiting box closes before anything else, so a notice or a box opened by the callback
        // does not appear beneath it.
        if (withWaiting) closeWaiting();
        if (code == kOk) {
            if (cb) cb(code, reply);
            return;
        }
        // A fatal result never reaches the callback, so a caller cannot count on being called for
        // every request. The timers stop at once, while the game ends only when the player
        // confirms the notice, or immediately when there is no box controller to show one.
        if (code == kFatalCode) {
            if (s_fatalShown) return;
            s_fatalShown = true;
            engine::logTag(engine::LogLevel::Error, kTag, "%s: fatal result, the game ends", action.c_str());
            TimerManager::getInstance()->stopAll();
            BoxController::ButtonCallback quit = [](void*) {
                engine::Director::instance().end();
                return true;
            };
            if (Controllers::box) notice(serverCodeText(kFatalCode), quit);
            else quit(nullptr);
            return;
        }
        // Only requests that showed the waiting box report their failure; background requests fail
        // silently. Callers with a waiting box can therefore simply return on an error code, since
        // the player has been told.
        if (withWaiting) {
            const bool offline = code == kUnreachableCode && WeakClient::getInstance()->isOffline();
            notice(offline ? infoText(kOfflineText) : serverCodeText(code));
        }
        // Ordinary failures are passed on too, so each callback has to test the code before it
        // uses the reply.
        if (cb) cb(code, reply);
    });
}

void SocialController::resetServerClient() {
    WeakClient::getInstance()->reset();
    while (s_waitingShown > 0) closeWaiting();
    // An upload cut off by the reset would otherwise leave the flag set and block clickUploadSave
    // for good.
    _bUploading = false;
}

// --- login and accounts -----------------------------------------------------------------------

void SocialController::init(const std::function<void(int)>& done) {
    ControllerBase::init([this, done](int) {
        // The price table is the purchase channel's; the start-up chain ends the game when the
        // tables do not load.
        Configures::setPurchaseChannel(Pay::getInstance()->getChannelName());
        Configures::init();
        // The start-up chain pauses here: done is kept until a login or the start button runs it
        // through callContinuation.
        _startContinuation = done;
        MobileQQCenter* qq = MobileQQCenter::getInstance();
        if (qq->isSupport()) {
            // The listener is set before autoAuth, so the outcome can reach onQQAutoAuth, which
            // either starts the game or shows the login scene.
            qq->setListener(this);
            waitingBox()->show();
            qq->autoAuth();
            return;
        }
        getGameView()->setNormalImgVisible(true);
        clickStartGame();
    });
}

// Runs the stored start-up step at most once. It is moved out and the member cleared before the
// call, so a second login report, or one that arrives during the call, finds nothing to run.
void SocialController::callContinuation() {
    if (!_startContinuation) return;
    std::function<void(int)> continuation = std::move(_startContinuation);
    _startContinuation = nullptr;
    continuation(0);
}

void SocialController::clickStartGame() {
    getGameView()->setNormalImgVisible(true);
    if (!_startContinuation && Models::user) {
        // After the channel's logout the running game has nothing waiting for this button: the
        // one complete way to start again is a full logout with its re-login.
        letUserLogout();
        // letUserLogout has deleted this controller by now, so no member may be touched after it.
        return;
    }
    callContinuation();
}

void SocialController::onLogin(std::string) {
    // Without a pending start-up the report is ignored, so a login during a running game does not
    // start it a second time.
    if (!_startContinuation) return;
    waitingBox()->close();
    getGameView()->setNormalImgVisible(true);
    callContinuation();
}

// With QQ support the visitor login goes through that component and the game starts when it
// reports back. Otherwise no account is needed and the start-up goes on at once.
void SocialController::clickLoginWithVisitor() {
    MobileQQCenter* qq = MobileQQCenter::getInstance();
    if (qq->isSupport()) {
        waitingBox()->show();
        qq->showLogin(QQ_USER_VISITOR);
        return;
    }
    callContinuation();
    getGameView()->setNormalImgVisible(true);
}

void SocialController::clickLoginWithThirdPartyAccount() {
    QD::UserCenter* center = QD::UserCenter::getInstance();
    if (!center || !center->isSupport()) {
        showNotice(kLoginUnsupportedText);
        return;
    }
    waitingBox()->show();
    Models::removeLocalSave();
    center->showLogin();
}

void SocialController::clickLoginWithQQAccount(bool wechat) {
    MobileQQCenter* qq = MobileQQCenter::getInstance();
    if (!qq->isSupport()) {
        showNotice(kLoginUnsupportedText);
        return;
    }
    waitingBox()->show();
    // One button handler serves both account kinds; the flag only picks which login is shown.
    qq->showLogin(wechat ? QQ_USER_WEIXIN : QQ_USER_MQQ);
}

void SocialController::clickLoginWithQQVistor() {
    waitingBox()->show();
    MobileQQCenter::getInstance()->showLogin(QQ_USER_VISITOR);
}

namespace {

void showLoginScene(int group, bool firstGameNotice) {
    GameView::getInstance()->setNormalImgVisible(false);
    if (!Controllers::scene) return;
    // The buttons can be shown only once the scene is there, so this waits for the load callback.
    // By then another scene may be current or the controller gone, hence the cast and the check.
    Controllers::scene->loadLoginScene([group, firstGameNotice] {
        if (auto* login = dynamic_cast<LoginSceneView*>(GameView::getInstance()->getCurScene())) login->showBtn(group);
        if (firstGameNotice && Controllers::social) Controllers::social->checkStoreRiskTips();
    });
}

}  // namespace

void SocialController::initLoginButton() { showLoginScene(1, false); }

void SocialController::initQQLoginBtn() { showLoginScene(2, true); }

// The key is kept in the settings and written before the notice appears, so the tip is asked for
// once and not again on later starts.
void SocialController::checkStoreRiskTips() {
    auto& settings = engine::Settings::instance();
    if (settings.getBool(kFirstGameKey, false)) return;
    settings.setBool(kFirstGameKey, true);
    showNotice(kFirstGameText);
}

// A user already loaded means the game is running, and a late report must not start it again or
// put the login scene over it. The waiting box is closed in either case.
void SocialController::onQQAutoAuth(bool success, std::string) {
    waitingBox()->close();
    if (Models::user) return;
    if (success) clickStartGame();
    else initQQLoginBtn();
}

void SocialController::onQQLogin(std::string id) {
    if (Models::user) return;
    onLogin(std::move(id));
}

// A cancelled login brings the buttons back only while no game is loaded; a running game simply
// continues.
void SocialController::onQQLoginCancel() {
    waitingBox()->close();
    if (!Models::user) initQQLoginBtn();
}

void SocialController::onQQLoginError(std::string) {
    waitingBox()->close();
    if (!Models::user) initQQLoginBtn();
}

// The QQ logout tears the whole game down and restarts it, unlike onLogout, which only shows the
// login scene and leaves the models loaded until the start button is pressed.
void SocialController::onQQLogout() {
    waitingBox()->close();
    letUserLogout();
}

void SocialController::onLogout() {
    waitingBox()->close();
    initLoginButton();
}

void SocialController::onLoginCancel() { waitingBox()->close(); }

void SocialController::onLoginError(std::string) { waitingBox()->close(); }

void SocialController::clickLogout() {
    if (!Controllers::box) return;
    Controllers::box->showConfirmView(
        infoText(kLogoutText),
        [](void*) {
        MobileQQCenter* qq = MobileQQCenter::getInstance();
        // The QQ component takes precedence. Either way only the channel's logout is asked for
        // here; the game reacts when onQQLogout or onLogout reports it.
        if (qq->isSupport()) qq->loginout();
        else if (QD::UserCenter* center = QD::UserCenter::getInstance()) center->loginout();
        return true;
        },
        {});
}

// Asks for confirmation and then drops the requests under way before the account is left.
void SocialController::clickChangeAccount() {
    if (!Controllers::box) return;
    Controllers::box->showConfirmView(
        infoText(kChangeAccountText),
        [](void*) {
        // With or without a local save the account changes the same way: the save files stay
        // on the device, and the channel's logout report shows the login scene.
        resetServerClient();
        SaveController::removeLocalSave();
        if (QD::UserCenter* center = QD::UserCenter::getInstance()) center->loginout();
        return true;
        },
        {});
}

void SocialController::letUserLogout() {
    // Without a loaded user there is nothing to take down, so a repeated logout report ends here.
    if (!Models::user) return;
    // Closes every show of the waiting box, including those of login steps, which s_waitingShown
    // does not count.
    if (WaitingBox* waiting = WaitingBox::m_sInstance)
        while (waiting->getCount() > 0) waiting->close();
    // The views go first, as for every replacement of the models: on their way out they may
    // still reach the models and controllers, and hand over what they hold (a waiting drop).
    SaveController::takeDownModelViews();
    GameView* view = getGameView();
    view->setNormalImgVisible(true);
    view->removeAllBox();
    TimerManager::getInstance()->stopAll();
    TimerManager::getInstance()->removeTimer();
    NotificationManager::getInstance()->clearAll();
    // Done while the old models are still loaded, so the waiting count and the upload flag do not
    // carry over into the next session.
    resetServerClient();
    // What changed since the last auto-save tick is not lost with the models.
    SaveController::storeIfDirty();
    // Both ids live outside the controller and would otherwise survive into the next session,
    // where they could name a box that is not meant.
    _pSearchBox = 0;
    _pRewardBox = 0;
    Models::clear();
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    Controllers::clear();  // deletes this controller: nothing below may touch it
    // Rebuilding waits for kRestartDelay, so the controllers are not created while a method of the
    // deleted one is still on the call stack.
    engine::Scheduler::instance().scheduleOnce([](float) { restartAfterLogout(); },
                                               static_cast<const void*>(&s_restartTarget), kRestartDelay, kLogoutKey);
}

void SocialController::restartAfterLogout() {
    engine::Scheduler::instance().unschedule(kLogoutKey, &s_restartTarget);
    // The timers were stopped and removed by the logout, so the manager is set up again before the
    // controllers start.
    TimerManager::getInstance()->init();
    GameView::getInstance()->setNormalImgVisible(false);
    try {
        // A failure to load the texts is logged and the restart goes on, because stopping here
        // would leave the game without controllers.
        Configures::initInfos();
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, kTag, "text table not loaded: %s", e.what());
    }
    Controllers::init();
}

// --- friends and random players ---------------------------------------------------------------

void SocialController::clickShowFriendList() {
    // The box opens first, with the list known so far, and the fresh list follows when the reply
    // comes. Offline the player keeps the old list and gets the notice.
    showBox(GameView::BOX_FRIENDS_TOP);
    if (saysOffline()) return;
    updateFriendsData({});
}

void SocialController::updateFriendsData(const std::function<void()>& callback) {
    rapidjson::Document request(rapidjson::kObjectType);
    requestServer(
        "friends.getFriendsSnapshot", request,
        [callback](int code, rapidjson::Document* reply) {
        // The callback runs on an ordinary failure as well, with the old list left in place. A
        // fatal result does not reach it.
        if (code == kOk && Models::social) Models::social->updateFriendShoptshots(memberOrNull(reply, "snapshots"));
        if (callback) callback();
        },
        false);
}

UserSnapshotInfo* SocialController::getSelectedFriend() const {
    // Looked up by uid on every call, because a refresh can replace the records. The result is
    // null when nothing is selected, shown by uid 0, or when the friend is no longer in the list,
    // and it should not be kept across a refresh.
    return Models::social && _selectedUid != 0 ? Models::social->findFriend(_selectedUid) : nullptr;
}

void SocialController::clickShowFriendDetail(int index) {
    if (!Models::social) return;
    const auto& friends = Models::social->getFriendsSnapshots();
    // The sign is tested before the cast: -1 as a std::size_t would be a huge number. With 5
    // friends the indexes 0 to 4 pass and 5 is refused.
    if (index < 0 || static_cast<std::size_t>(index) >= friends.size()) {
        // The list can be replaced under an open box; a tap on a row that went is ignored.
        engine::logTag(engine::LogLevel::Warn, kTag, "friend %d of %zu tapped", index, friends.size());
        return;
    }
    // The uid is remembered rather than the row, so removing or visiting the friend later still
    // means the same player if the list was reordered meanwhile.
    _selectedUid = friends[static_cast<std::size_t>(index)]->uid;
    showBox(GameView::BOX_FRIEND_INFO, &index);
}

void SocialController::clickAddFriend() {
    BoxCallback ok = [](void* typed) {
        const std::string text = typed ? *static_cast<const std::string*>(typed) : std::string();
        const int friendId = Utils::translate<int>(text);
        // The box can outlast the controller, so it is looked up when the button is pressed and
        // not captured.
        if (!Controllers::social) return;
        Controllers::social->requestServer(
            "friends.addFriend", requestWith({{"friendId", friendId}}),
            [](int code, rapidjson::Document* reply) {
            if (code != kOk) return;
            const rapidjson::Value* snapshot = member(reply, "snapshot");
            // A reply without a usable snapshot still counts as a success: the achievement, the
            // notice and the closing of the box follow, only the list entry is left out.
            if (snapshot && snapshot->IsObject() && Models::social) Models::social->addFriendSnapshots(*snapshot);
            friendAdded();
            notice(infoText(kFriendAddedText));
            const int box = _pSearchBox;
            // The id is cleared before closing, so a callback that runs while the box closes does
            // not find it and close it again.
            _pSearchBox = 0;
            closeBox(box);
            },
            true);
    };
    BoxCallback cancel = [](void*) {
        const int box = _pSearchBox;
        _pSearchBox = 0;
        closeBox(box);
    };
    _pSearchBox = boxId(showBox(GameView::BOX_FRIEND_SEARCH, &ok, &cancel));
}

void SocialController::clickRemomveFriend(BoxViewBase* box) {
    if (!Controllers::box) return;
    // Uid and box id are taken now, before the question is shown. Selecting another friend before
    // the reply arrives cannot change who is removed or which box closes.
    const int uid = _selectedUid;
    const int detail = boxId(box);
    Controllers::box->showConfirmView(
        infoText(kRemoveFriendText),
        [uid, detail](void*) {
        if (uid == 0 || !Controllers::social) return true;
        Controllers::social->requestServer(
            "friends.removeFriend", requestWith({{"friendId", uid}}),
            [uid, detail](int code, rapidjson::Document*) {
            // On failure the list, the achievement and the detail box stay as they are;
            // requestServer has already shown why.
            if (code != kOk) return;
            if (Models::social) Models::social->removeFriendSnapshot(Models::social->findFriend(uid));
            if (Controllers::achievement) Controllers::achievement->removeFriend();
            closeBox(detail);
            },
            true);
        return true;
        },
        {});
}

void SocialController::clickShowRandomPlayers(BoxViewBase* box) {
    rapidjson::Document request(rapidjson::kObjectType);
    requestServer(
        "user.getRandomUserSnapshots", request,
        [list = boxId(box)](int code, rapidjson::Document* reply) {
        if (code != kOk) return;
        if (Models::social) Models::social->updateRandomSnapshots(memberOrNull(reply, "snapshots"));
        closeBox(list);
        },
        true);
    showBox(GameView::BOX_PLAYER_LIST);
}

void SocialController::clickEnterFriendBuilding(BoxViewBase* box) {
    UserSnapshotInfo* selected = getSelectedFriend();
    if (!selected) return;
    // Set before the visit begins, because the find game's requests depend on it: with
    // FriendState_None they are not sent.
    Models::isFriend = FriendState_Friend;
    enterUserBuilding(box, selected);
}

void SocialController::clickEnterRandomUserBuilding(BoxViewBase* box, int index) {
    if (!Models::social) return;
    const auto& players = Models::social->getRandomSnapshots();
    if (index < 0 || static_cast<std::size_t>(index) >= players.size()) {
        engine::logTag(engine::LogLevel::Warn, kTag, "random player %d of %zu tapped", index, players.size());
        return;
    }
    const UserSnapshotInfo* player = players[static_cast<std::size_t>(index)].get();
    // A random player can also be a friend already, and is then visited as one.
    Models::isFriend = Models::social->isFriendUid(player->uid) ? FriendState_Friend : FriendState_None;
    enterUserBuilding(box, player);
}

// --- visits and the find game -----------------------------------------------------------------

std::string SocialController::visitCachePath(int uid) { return VisitCache::path(uid); }

// Checks everything that can be checked before the first change: the text parses, the save is not
// newer than this program, and it has a user and a building. Until then a refusal costs nothing.
// False means that no visit took place, for whichever reason.
bool SocialController::visitWith(int uid, const std::string& saveText) {
    rapidjson::Document doc;
    // Another player's game wrote it: without a player and a tower there is nothing to show.
    auto isObject = [&doc](const char* name) {
        // The lambda may only be called once doc is known to be an object, since FindMember
        // requires one; the check that follows sees to that.
        auto it = doc.FindMember(name);
        return it != doc.MemberEnd() && it->value.IsObject();
    };
    if (!JsonLoader::parseText(doc, saveText) || !doc.IsObject()) {
        showNotice(kVisitUnreadableText);
        return false;
    }
    if (!Controllers::save) return false;
    if (SaveController::isNewerThanProgram(doc)) {
        // Refused before anything is touched: the own models and their timers go on.
        showNotice(kVisitRefusedText);
        return false;
    }
    if (!isObject("user") || !isObject("building")) {
        showNotice(kVisitUnreadableText);
        return false;
    }
    // Set before the models change, because uploadSave refuses to send while it is set. Another
    // player's tower can then never go out under the own account during the switch.
    Models::isVisiting = true;
    // The models' replacement takes down the own tower and every box, the visit's own included.
    if (!Controllers::save->loadFriendModels(doc, uid)) {
        // The own models and their tower are back and the failure has been shown.
        Models::isVisiting = false;
        return false;
    }
    // Comes after the models were replaced, so requests started for the own tower do not keep the
    // waiting box open over the visit.
    resetServerClient();
    if (Controllers::scene) {
        Controllers::scene->loadFriendScene([] {
            if (!Controllers::social) return;
            // Asked only when the scene is ready. The answer may come after the player went home,
            // so the inner callback checks that the visit is still on before it touches the social
            // model.
            Controllers::social->getFriendTaskUsable([](bool usable) {
                if (Models::social && Models::isVisiting) Models::social->setServerEnable(usable);
            });
        });
    }
    return true;
}

void SocialController::enterUserBuilding(BoxViewBase*, const UserSnapshotInfo* snapshot) {
    if (!snapshot) return;
    // The visit replaces the social model and with it the snapshot: only its uid is kept.
    const int uid = snapshot->uid;
    const std::string path = visitCachePath(uid);
    rapidjson::Document request = requestWith({{"uid", uid}});
    // A cached save opens the tower without waiting for the server. The copy requested behind it
    // is not shown now; it is stored for the next visit.
    if (engine::Files::instance().exists(path)) {
        VisitCache::touch(uid);
        visitWith(uid, Models::getLocalSaveStr(path));
        // Sent after visitWith, which resets the server client when it succeeds and would
        // otherwise catch this request too. No waiting box is shown, and a failed or unreadable
        // reply leaves the cached copy alone.
        requestServer(
            "user.getSave", request,
            [uid](int code, rapidjson::Document* reply) {
            rapidjson::Document save;
            if (code != kOk || !isValidJsonText(member(reply, "saveStr"), save)) return;
            VisitCache::store(uid, save);
            },
            false);
        return;
    }
    requestServer(
        "user.getSave", request,
        [uid](int code, rapidjson::Document* reply) {
        if (code != kOk) return;
        rapidjson::Document save;
        if (!isValidJsonText(member(reply, "saveStr"), save)) {
            notice(infoText(kVisitUnreadableText));
            return;
        }
        // The parsed save is turned back into text because visitWith takes text, as it does for a
        // cached file. It is stored afterwards whether or not the visit could be opened.
        if (Controllers::social) Controllers::social->visitWith(uid, JsonLoader::jsonToStr(save));
        VisitCache::store(uid, save);
        },
        true);
}

void SocialController::clickBackHome() {
    if (!Models::isVisiting) return;
    // Read now, while the visit's state is still untouched; the scene callback needs it after the
    // own models are back.
    const FriendState wasFriend = Models::isFriend;
    resetServerClient();
    // Cleared before loading the own models and set again if that fails, so uploads stay refused
    // as long as the visited player's data may still be in memory.
    Models::isVisiting = false;
    if (!Controllers::save || !Controllers::save->loadUserModels()) {
        // The visited models must never be stored as the own: the game stays in the visit and ends.
        Models::isVisiting = true;
        engine::logTag(engine::LogLevel::Error, kTag, "the own save cannot be loaded again");
        BoxController::ButtonCallback quit = [](void*) {
            engine::Director::instance().end();
            return true;
        };
        if (Controllers::box) notice(infoText(kVisitRefusedText), quit);
        else quit(nullptr);
        return;
    }
    _pRewardBox = 0;
    if (!Controllers::scene) return;
    Controllers::scene->loadMainScene([wasFriend] {
        // A stranger added during the visit is counted for the achievement only here, after the
        // own models are loaded; during the visit the progress in memory is not the player's own.
        if (wasFriend == FriendState_Added) friendAdded();
        showBox(GameView::BOX_FRIENDS_TOP);
        if (Controllers::social) Controllers::social->updateFriendsData({});
    });
}

void SocialController::clickAddStranger() {
    if (!Models::isVisiting) return;
    requestServer(
        "friends.addFriend", requestWith({{"friendId", visitedUid()}}),
        [](int code, rapidjson::Document*) {
        if (code != kOk) return;
        if (FriendMainUI* ui = friendUI()) ui->setAddBtnVisible(false);
        // FriendState_Added differs from FriendState_Friend so that clickBackHome can tell a
        // friendship made on this visit from an older one. Both allow the find game's requests.
        Models::isFriend = FriendState_Added;
        notice(infoText(kFriendAddedText));
        },
        true);
}

void SocialController::getFriendTaskUsable(const std::function<void(bool)>& callback) {
    // Without a friendship nothing is sent and the callback is not run.
    if (Models::isFriend == FriendState_None) return;
    rapidjson::Document request = requestWith({{"friendId", visitedUid()}});
    // Bypasses requestServer, so a failure of any kind stays silent and even the fatal code does
    // not end the game from here.
    WeakClient::getInstance()->send("friends.getFriendTaskUsable", request,
                                    [callback](int code, rapidjson::Document* reply) {
        if (code != kOk) return;
        const rapidjson::Value* usable = member(reply, "taskUsable");
        // Anything other than a JSON true counts as not usable. A reply without the member leaves
        // the current setting unchanged.
        if (usable && callback) callback(usable->IsTrue());
    });
}

void SocialController::setFriendTaskTime(const std::function<void()>& callback) {
    if (Models::isFriend == FriendState_None) return;
    requestServer(
        "friends.setFriendTaskTime", requestWith({{"friendId", visitedUid()}}),
        [callback](int code, rapidjson::Document*) {
        // The callback means that the server has recorded the time, so the reward is tied to it
        // and a failed request gives none.
        if (code == kOk && callback) callback();
        },
        true);
}

namespace {

// The game's state is kept on the floors themselves; the first active one is the hiding place, and
// null means that no search is running.
FloorInfoBase* hidingFloor() {
    if (!Models::building) return nullptr;
    for (FloorInfoBase* floor : Models::building->getFloorList())
        if (floor->getActivateFindGameState()) return floor;
    return nullptr;
}

}  // namespace

void SocialController::clickStartFindGame() {
    // Floors 1 to 3 never hide anyone; a smaller tower has no floor to choose.
    if (!Models::social || !Models::social->getFindGameEnabled() || hidingFloor()) return;
    const auto& floors = Models::building->getFloorList();
    const long index = Utils::getRandomNumber(3, static_cast<long>(floors.size()) - 1);
    floors[static_cast<std::size_t>(index)]->setActivateFindGameState(true);
}

void SocialController::clickCloseFindGame() {
    if (FloorInfoBase* floor = hidingFloor()) floor->setActivateFindGameState(false);
}

void SocialController::clickFriendFloor(FloorInfoBase* floor) {
    if (!Models::social || !Models::social->getFindGameEnabled()) return;
    // A wrong floor only brings up the hint. The null check is needed because without a search
    // hidingFloor gives null too, and a null floor would then count as a hit.
    if (!floor || floor != hidingFloor()) {
        if (FriendMainUI* ui = friendUI()) ui->showFindGameInfo(true);
        return;
    }
    setFriendTaskTime([] {
        // The reply can come after the player has gone home, and the reward of this visit must not
        // then be worked out on the own models.
        if (!Models::social || !Models::isVisiting) return;
        std::pair<int, int> prop;
        try {
            prop = Models::social->findGameFinish();
        } catch (const std::out_of_range& e) {
            engine::logTag(engine::LogLevel::Error, kTag, "find game without exhibitions: %s", e.what());
            return;
        }
        s_rewardShown = {{prop.first, static_cast<long>(prop.second)}};
        BoxCallback ok = [](void*) {
            const int box = _pRewardBox;
            _pRewardBox = 0;
            closeBox(box);
        };
        // The id is kept so that the ok button can close the box later; it is 0 when no box could
        // be shown.
        _pRewardBox = boxId(showBox(GameView::BOX_FRIEND_GAME_REWARD, &s_rewardShown, &ok));
        if (FloorInfoBase* hiding = hidingFloor()) hiding->setActivateFindGameState(false);
        Models::social->setServerEnable(false);
    });
}

// --- save upload, compensation, gift codes, pay log -------------------------------------------

void SocialController::uploadSave(const std::string& saveText, bool force, bool withWaiting,
                                  const std::function<void(bool)>& callback) {
    // An unforced upload happens once per process. Later ones return without running the callback,
    // so a caller that waits for an answer has to pass force.
    if (!force && _bUploadStarted) return;
    if (Models::isVisiting || !Models::user) {
        // The models loaded are another player's: they must never become this player's upload.
        if (callback) callback(false);
        return;
    }
    if (SaveController::restoreChoicePending()) {
        // A new game in place of a save that could not be read never replaces the server's copy
        // before the player chose between them.
        engine::logTag(engine::LogLevel::Warn, kTag, "upload held back: the server's save has not been offered yet");
        if (callback) callback(false);
        return;
    }
    // Set only past the checks above, so an upload held back by a visit or a pending choice does
    // not use up the single unforced one.
    _bUploadStarted = true;
    rapidjson::Document request(rapidjson::kObjectType);
    auto& a = request.GetAllocator();
    request.AddMember("snapshot", Models::getSnapshot(a), a);
    // This value constructor copies the text into the request's allocator, so the request does not
    // depend on saveText staying alive.
    request.AddMember("saveStr",
                      rapidjson::Value(saveText.c_str(), static_cast<rapidjson::SizeType>(saveText.size()), a), a);
    requestServer(
        "user.uploadSave", request,
        [callback](int code, rapidjson::Document*) {
        if (callback) callback(code == kOk);
        },
        withWaiting);
}

bool SocialController::isUploading() { return _bUploading; }

void SocialController::clickUploadSave() {
    if (_bUploading || saysOffline()) return;
    _bUploading = true;
    // Forced, so each early exit in uploadSave still runs the callback and clears _bUploading. The
    // waiting box is left out because the notice below reports both outcomes, and with it a
    // failure would be announced twice.
    uploadSave(Models::getSaveStr(), true, false, [](bool uploaded) {
        _bUploading = false;
        notice(infoText(uploaded ? kUploadedText : kUploadFailedText));
    });
}

void SocialController::getCompensate(const RewardsCallback& cb) {
    rapidjson::Document request(rapidjson::kObjectType);
    requestServer(
        "compensate.getCompensate", request,
        [cb](int code, rapidjson::Document* reply) {
        if (code != kOk) return;
        std::vector<RewardCfg*> rewards = rewardsOf(reply, true);
        // An empty list ends quietly: no notice of a compensation without anything to give.
        if (rewards.empty()) return;
        // The callback takes over the records and must delete them; without one they are deleted
        // here.
        if (cb) cb(rewards);
        else
            for (RewardCfg* r : rewards) delete r;
        notice(infoText(kCompensatedText));
        },
        false);
}

void SocialController::verifyGiftCode(const std::string& code, const RewardsCallback& cb) {
    rapidjson::Document request(rapidjson::kObjectType);
    // The gift code travels in a member called saveStr, the same name uploadSave uses for the
    // save. It is copied, so the request does not depend on the caller's string.
    request.AddMember(
        "saveStr",
        rapidjson::Value(code.c_str(), static_cast<rapidjson::SizeType>(code.size()), request.GetAllocator()),
        request.GetAllocator());
    requestServer(
        "gift.getReward", request,
        [cb](int result, rapidjson::Document* reply) {
        if (result != kOk) return;
        notice(infoText(kGiftCodeText));
        // The check is looser than for compensations, as members may be missing. The callback runs
        // even when no reward remains, so it must accept an empty list.
        std::vector<RewardCfg*> rewards = rewardsOf(reply, false);
        if (cb) cb(rewards);
        else
            for (RewardCfg* r : rewards) delete r;
        },
        true);
}

// Returns a reference to the stored text, so assigning to it changes the address for all later pay
// logs.
std::string& SocialController::payLogBase() {
    static std::string base = WARELOFT_PAY_LOG_BASE;
    return base;
}

std::string SocialController::payLogQuery(const IAPPointCfg& point, long diamonds, long gainedDiamonds) {
    // The channel name is the only text: escaped, so it cannot add pairs of its own.
    const std::string market = WeakClient::UrlEncode(QD::MarketChannelConfMgr::getInstance()->getMarketChannelName());
    // Missing models give zeros instead of preventing the log, so a query is always produced.
    const int floors = Models::building ? Models::building->getFloorCount() : 0;
    const long long coin = Models::user ? static_cast<long long>(Models::user->getResourceCount(ResourceId_Gold)) : 0;
    char query[512];
    // The number formats are fixed: money carries six decimals, so a cost of 6 is sent as
    // 6.000000. The casts match the arguments to %lld and %d, and snprintf cuts anything beyond
    // 511 characters.
    std::snprintf(query, sizeof query, "uid=%d&money=%f&market=%s&floornum=%d&coin=%lld&diamond=%lld&get_diamond=%d",
                  Models::user ? Models::user->getUId() : 0, static_cast<double>(point.cost), market.c_str(), floors,
                  coin, static_cast<long long>(diamonds), static_cast<int>(gainedDiamonds));
    return query;
}

std::string SocialController::payLogUrl(const IAPPointCfg& point, long diamonds, long gainedDiamonds) {
    return payLogBase() + kPayLogPath + payLogQuery(point, diamonds, gainedDiamonds);
}

void SocialController::uploadPayLog(const IAPPointCfg& point, long diamonds, long gainedDiamonds) {
    auto* request = engine::HttpRequest::make();
    request->setType(engine::HttpRequest::Type::Get);
    request->setUrl(payLogUrl(point, diamonds, gainedDiamonds));
    request->setHeaders({ServerEnvelope::kContentType});
    // The result is deliberately not looked at: a pay log that fails changes nothing in the game
    // and is not sent again from here.
    request->setCompletion([](engine::HttpClient*, engine::HttpResponse*) {});
    engine::HttpClient::instance().send(request);
    request->release();
}

namespace {

// Decides by the id where it must be known. The five named resources always pass, 1000 to 1999
// must be in the stuffs table, and the rest in prop or items: 1500 is looked up only in stuffs,
// 2000 only in the other two. A table that is not loaded knows nothing, so its ids are refused.
bool knownResource(long long id) {
    switch (id) {
    case ResourceId_Gold:
    case ResourceId_Diamond:
    case ResourceId_Goods:
    case ResourceId_Sinew:
    case ResourceId_SlotsTicket: return true;
    default: break;
    }
    if (id >= 1000 && id <= 1999) return Configures::stuffs && Configures::stuffs->count(static_cast<int>(id));
    // Any other id is a bag prop.
    return (Configures::prop && Configures::prop->count(static_cast<int>(id))) ||
           (Configures::items && Configures::items->count(static_cast<int>(id)));
}

}  // namespace

// Keeps rewards from the server out of the game when the tables do not know them. Type is tested
// first, then a count from 1 to kMaxRewardCount, then the id in the table that belongs to the
// type. For decorations a single unknown id rejects the whole reward, and so does an empty map.
bool SocialController::isGrantable(const RewardCfg& reward) {
    const char* why = nullptr;
    if (reward.type != RewardType_Resource && reward.type != RewardType_Resident &&
        reward.type != RewardType_Decorations && reward.type != RewardType_Stuff)
        why = "unknown type";
    else if (reward.count <= 0 || reward.count > kMaxRewardCount) why = "count out of range";
    else if (reward.type == RewardType_Resource || reward.type == RewardType_Stuff) {
        if (!knownResource(reward.cfgid)) why = "unknown resource";
    } else if (reward.type == RewardType_Resident) {
        if (!Configures::residents || !Configures::residents->count(static_cast<int>(reward.cfgid)))
            why = "unknown resident";
    } else {
        const auto& ids = reward.decorationMap();
        if (ids.empty()) why = "no decorations";
        for (const auto& [id, n] : ids) {
            (void)n;
            if (!Configures::fasciaDecorates || !Configures::fasciaDecorates->count(id)) why = "unknown decoration";
        }
    }
    // The reason doubles as the verdict: null means grantable, anything else is logged with the
    // reward's numbers.
    if (why)
        engine::logTag(engine::LogLevel::Warn, kTag, "compensation skipped (%s): type %d id %lld x%lld", why,
                       reward.type, static_cast<long long>(reward.cfgid), static_cast<long long>(reward.count));
    return why == nullptr;
}

// Returns borrowed pointers in the original order and skips null entries; the records still belong
// to the input list.
std::vector<RewardCfg*> SocialController::grantableOf(const std::vector<RewardCfg*>& rewards) {
    std::vector<RewardCfg*> good;
    for (RewardCfg* reward : rewards)
        if (reward && isGrantable(*reward)) good.push_back(reward);
    return good;
}

void SocialController::grantCompensation(std::vector<RewardCfg*>& rewards) {
    const std::vector<RewardCfg*> good = grantableOf(rewards);
    // Only the checked rewards are granted. All records are deleted right afterwards, so
    // receiveReward may use them during the call but must not keep the pointers.
    if (Controllers::user && !good.empty()) Controllers::user->receiveReward(good);
    for (RewardCfg* reward : rewards) delete reward;
    // Emptied so that the caller, whose list this is, does not keep pointers to deleted records.
    rewards.clear();
}

// --- the mining game's friends ----------------------------------------------------------------

void SocialController::getFriendsMiningSnapshot(const std::function<void()>& callback) {
    if (Models::user && !Models::user->getMiningGuidFished()) {
        // The tutorial's catch step shows an empty list and asks nobody.
        Models::user->setMiningGuidFished(true);
        rapidjson::Document empty(rapidjson::kObjectType);
        setFriendsMiner(empty);
        // The callback runs before this method returns here, whereas the server path below runs it
        // later and only on success.
        if (callback) callback();
        return;
    }
    rapidjson::Document request(rapidjson::kObjectType);
    requestServer(
        "mining.getFriendsMining", request,
        [callback](int code, rapidjson::Document* reply) {
        if (code != kOk) return;
        setFriendsMiner(memberOrNull(reply, "friendsSnapshot"));
        if (callback) callback();
        },
        true);
}

void SocialController::catchMiner(int uid, int expire, const std::function<void(UserSnapshotInfo*)>& callback) {
    requestServer(
        "mining.catchFriend", requestWith({{"catchUid", uid}, {"expire", expire}}),
        [callback](int code, rapidjson::Document* reply) {
        // The reply itself is the miner's record, and "expire" marks it as a real catch. The test
        // also makes the dereference below valid, as member gives null for a missing reply or one
        // that is not an object.
        if (code != kOk || !member(reply, "expire")) return;
        std::unique_ptr<UserSnapshotInfo> miner;
        try {
            auto read = std::make_unique<MinerInfo>();
            if (read->initWithJson(*reply)) miner = std::move(read);
        } catch (const std::exception& e) {
            engine::logTag(engine::LogLevel::Warn, kTag, "caught miner unreadable: %s", e.what());
        }
        // A miner without an avatar cannot be drawn: the catch is treated as failed.
        if (!miner || !miner->profile) {
            engine::logTag(engine::LogLevel::Warn, kTag, "caught miner has no profile");
            return;
        }
        // The miner is only lent: it is deleted when this lambda ends, so the callback has to copy
        // what it wants to keep.
        if (callback) callback(miner.get());
        },
        true);
}

void SocialController::releaseMiner(int uid, const std::function<void()>& callback) {
    requestServer(
        "mining.releaseFriend", requestWith({{"releaseUid", uid}}),
        [callback](int code, rapidjson::Document*) {
        // Runs only after the server has released the miner; on failure the caller hears nothing
        // and the player gets the notice.
        if (code == kOk && callback) callback();
        },
        true);
}
