#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "framework/ControllerBase.h"
#include "kit/MobileQQCenter.h"
#include "kit/UserCenter.h"
#include "netkit/ServerEnvelope.h"

class BoxViewBase;
class FloorInfoBase;
class IAPPointCfg;
class RewardCfg;
class UserSnapshotInfo;

// The game's accounts and its requests to the game server: login and logout, friends and random
// players, visits with the find game, the save upload, compensation, gift codes, the pay log and
// the mining game's friend requests.
class SocialController : public ControllerBase, public UserCenterListener, public MobileQQCenterListener {
public:
    using RewardsCallback = std::function<void(std::vector<RewardCfg*>& rewards)>;
    using ServerCallback = std::function<void(int code, rapidjson::Document* reply)>;

    static constexpr int kOk = ServerEnvelope::kOk;
    static constexpr int kFatalCode = ServerEnvelope::kFatal;
    // Also what the client reports when no reply came.
    static constexpr int kUnreachableCode = ServerEnvelope::kUnreadable;

    static constexpr int kRemoveFriendText = 10039;
    static constexpr int kVisitUnreadableText = 10040;
    static constexpr int kFriendAddedText = 10044;
    static constexpr int kChangeAccountText = 10045;
    static constexpr int kLoginUnsupportedText = 10046;
    static constexpr int kVisitRefusedText = 10054;
    static constexpr int kCompensatedText = 10056;
    static constexpr int kGiftCodeText = 10060;
    static constexpr int kLogoutText = 10072;
    static constexpr int kUploadedText = 10080;
    static constexpr int kUploadFailedText = 10081;
    static constexpr int kOfflineText = 10099;
    static constexpr int kFirstGameText = 11100;
    static constexpr const char* kFirstGameKey = "first_game";
    static constexpr const char* kPayLogPath = "/zeph3/zeph3_stat.php?";
    // More of one thing than any reward of the game gives: a reply asking for it is refused.
    static constexpr long long kMaxRewardCount = 100000000LL;

    SocialController();
    ~SocialController() override;

    // Loads every configuration table, then lets the start-up chain go on: at once where the QQ
    // login is not offered, after its automatic login where it is.
    void init(const std::function<void(int)>& done) override;

    // --- requests -------------------------------------------------------------------------------
    // Sends one action; the call-back runs later on the main thread with every code but the fatal
    // 512, which stops the timers and ends the game after its notice (one, however many requests
    // fail so). With showWaiting the waiting box covers the request and a failure shows the
    // server's text, or, with no game server, that the game plays offline.
    void requestServer(const std::string& action, const rapidjson::Document& request, const ServerCallback& callback,
                       bool showWaiting);
    // With no game server to ask, shows that the game plays offline and answers true.
    static bool saysOffline();
    // WeakClient::reset at the points where the models change hands; what a dropped request held
    // (the waiting box, the upload button) is given back, since its reply never comes.
    static void resetServerClient();

    // --- login and accounts ---------------------------------------------------------------------
    void clickStartGame();
    void initLoginButton();
    void initQQLoginBtn();
    void checkStoreRiskTips();
    void clickLoginWithVisitor();
    void clickLoginWithThirdPartyAccount();
    void clickLoginWithQQAccount(bool wechat);
    void clickLoginWithQQVistor();
    void clickChangeAccount();
    // Asks first, then logs out of the platform's login; its report completes the logout.
    void clickLogout();
    // Stops every timer and observer, resets the server client, deletes the models and the
    // controllers (this one among them), closes the views, and 0.3 s later starts the timer
    // service, the text table and the controller chain again. Nothing without a loaded player.
    void letUserLogout();
    void signIn(const std::function<void()>& callback) {
        if (callback) callback();
    }
    bool isWaitingToStart() const { return static_cast<bool>(_startContinuation); }

    void onQQAutoAuth(bool success, std::string id) override;
    void onQQLogin(std::string id) override;
    void onQQLoginCancel() override;
    void onQQLogout() override;
    void onQQLoginError(std::string msg) override;
    void onLogin(std::string id) override;
    void onLogout() override;
    void onLoginCancel() override;
    void onLoginError(std::string msg) override;

    static constexpr const char* kLogoutKey = "SocialController::clickLogout";
    static constexpr float kRestartDelay = 0.3F;
    // The restart's own step, also run directly by tests.
    static void restartAfterLogout();

    // --- friends and random players -------------------------------------------------------------
    void clickShowFriendList();
    void updateFriendsData(const std::function<void()>& callback);
    void clickShowFriendDetail(int index);
    void clickAddFriend();
    void clickRemomveFriend(BoxViewBase* box);
    void clickShowRandomPlayers(BoxViewBase* box);
    void clickEnterFriendBuilding(BoxViewBase* box);
    void clickEnterRandomUserBuilding(BoxViewBase* box, int index);
    // The friend whose detail box is open, looked up in the current list (null once it left it).
    UserSnapshotInfo* getSelectedFriend() const;

    // --- visits and the find game ---------------------------------------------------------------
    void enterUserBuilding(BoxViewBase* box, const UserSnapshotInfo* snapshot);
    void clickBackHome();
    void clickAddStranger();
    void getFriendTaskUsable(const std::function<void(bool)>& callback);
    void setFriendTaskTime(const std::function<void()>& callback);
    void clickStartFindGame();
    void clickCloseFindGame();
    void clickFriendFloor(FloorInfoBase* floor);
    static std::string visitCachePath(int uid);

    // --- save upload, compensation, gift codes, pay log -----------------------------------------
    void uploadSave(const std::string& saveText, bool force, bool showWaiting,
                    const std::function<void(bool)>& callback);
    void clickUploadSave();
    static bool isUploading();
    // Asks the game server for compensation; cb gets the rewards (and owns them) only when the
    // answer holds at least one, and the notice 10056 follows.
    void getCompensate(const RewardsCallback& cb);
    void verifyGiftCode(const std::string& code, const RewardsCallback& cb);
    void uploadPayLog(const IAPPointCfg& point, long diamonds, long gainedDiamonds);
    // The pay log's query and whole address.
    static std::string payLogQuery(const IAPPointCfg& point, long diamonds, long gainedDiamonds);
    static std::string payLogUrl(const IAPPointCfg& point, long diamonds, long gainedDiamonds);
    // The statistics endpoint's base ("https://host"), a build setting; tests point it elsewhere.
    static std::string& payLogBase();

    // A reward from the server may be granted: a known type, a count in range, an id its table
    // knows. The reason is logged when it is not.
    static bool isGrantable(const RewardCfg& reward);
    // The rewards of the list that may be granted, in order.
    static std::vector<RewardCfg*> grantableOf(const std::vector<RewardCfg*>& rewards);
    // Grants the good rewards, skips the bad, and deletes all of them.
    static void grantCompensation(std::vector<RewardCfg*>& rewards);

    // --- the mining game's friends --------------------------------------------------------------
    void getFriendsMiningSnapshot(const std::function<void()>& callback);
    void catchMiner(int uid, int expire, const std::function<void(UserSnapshotInfo*)>& callback);
    void releaseMiner(int uid, const std::function<void()>& callback);

private:
    void callContinuation();
    // One visit: the visited player's save text in place of the own models; false when refused.
    bool visitWith(int uid, const std::string& saveText);
    void showNotice(int textId);

    int _selectedUid = 0;
    std::function<void(int)> _startContinuation;
};
