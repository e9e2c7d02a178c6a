/*
 * Holds the player's saved state and tells the rest of the game when it changes. Loading brings
 * the numbers into their ranges and subscribes to the warehouse, whose produced goods then flow
 * into updateGoodsCount. Other resources pass through updateResourceCount, which changes the count
 * and posts a status for the kinds that have one. Once startGameTimer has run, a repeating tick
 * adds play time and regenerates sinew by that same path. Friends' rewards and the day's slot
 * games live in the settings instead of the save, and are checked when they are read.
 */
#include "player/UserInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Settings.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "kit/Base64.h"
#include "kit/JsonLoader.h"
#include "kit/OutsideValue.h"
#include "player/BagInfo.h"
#include "player/Models.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "tower/BuildingInfo.h"

namespace {

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

// Whole days since the epoch, so the day changes at midnight UTC: second 172799 is still day 1,
// second 172800 is day 2.
int today() { return static_cast<int>(nowSeconds() / 86400); }

constexpr const char* kTag = "user";
constexpr long kMaxCount = std::numeric_limits<long>::max();

// Goods never beyond the warehouse's storage; without a warehouse, what a float holds.
double goodsCapacity() {
    BuildingInfo* building = Models::building;
    WarehouseInfo* warehouse = building ? building->getWarehouse() : nullptr;
    if (warehouse && warehouse->getLevel()) return static_cast<double>(warehouse->getLevel()->storage);
    return FLT_MAX;
}

// Accepts the standard alphabet with a length that is a multiple of 4 and at most two closing '='
// signs. "QUI=" passes, as one sign is stripped and three letters are checked; with three signs
// the third is left for the alphabet check, which refuses it. Empty text passes, so the caller
// tests for that itself.
bool isBase64Text(const std::string& text) {
    if (text.size() % 4 != 0) return false;
    std::size_t end = text.size();
    while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
}

}  // namespace

UserInfo::~UserInfo() {
    // The timer's and the observer's callbacks both hold this object's address, so both must be
    // gone before its memory is.
    TimerManager::getInstance()->stop(static_cast<int>(_gameTimerId));
    NotificationManager::getInstance()->removeObserver(WarehouseStatus_Produced, this);
    delete _profile;
}

// The sinew countdown is not written, so after a load the wait for the next unit begins from its
// full length.
bool UserInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("latestPlayTime", _latestPlayTime);
    out.member("playedTime", _playedTime);
    out.key("goods");
    out.number(static_cast<double>(_goods.get()));
    out.flag("isEnableNotice", _isEnableNotice);
    out.member("uid", _uid);
    out.flag("miningGuidFished", _miningGuidFished);
    if (_profile) {
        out.key("profile");
        _profile->writeJson(out);
    }
    out.key("resources");
    out.startObject();
    // JSON member names are strings, so the ids are written as decimal text and turned back into
    // numbers on loading.
    for (auto& [id, count] : _resources) out.member(std::to_string(id), count.get());
    out.endObject();
    out.key("payCount");
    out.startObject();
    for (auto& [id, count] : _payCount) out.member(std::to_string(id), count);
    out.endObject();
    out.member("dailyRewardLast", _dailyRewardLast);
    out.member("dailyRewardCounts", _dailyRewardCounts);
    out.endObject();
    return true;
}

// Goes through the members in the order they stand. Unknown names are passed over, and a missing
// or unreadable member leaves its field as it was, so a fresh object keeps its defaults. The
// result is true for any input.
bool UserInfo::initWithJson(const rapidjson::Value& value) {
    // Every value read here is outside input (the own save, a friend's, the server's): each is
    // brought into its range where it is read, and one that had to be mended is logged.
    // Anything but an object (a save without "user") reads as no members: the observer is
    // still registered.
    const rapidjson::Value empty(rapidjson::kObjectType);
    const int64_t now = nowSeconds();
    // Reads a time that may not lie ahead of the clock; the target stays unchanged when the value
    // does not read.
    auto pastTime = [now](const rapidjson::Value& v, const char* member, int64_t& into) {
        if (auto t = outside::inRange<int64_t>(v, 0, std::max<int64_t>(now, 0), kTag, member)) into = *t;
    };
    for (auto& m : (value.IsObject() ? value : empty).GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        const rapidjson::Value& v = m.value;
        if (name == "latestPlayTime") {
            // A play time ahead of the clock is no time away; the next tick makes it now.
            if (auto t = outside::inRange<int64_t>(v, 0, std::numeric_limits<int64_t>::max(), kTag, "latestPlayTime"))
                _latestPlayTime = *t;
        } else if (name == "playedTime") {
            if (auto t = outside::inRange<int64_t>(v, 0, std::numeric_limits<int64_t>::max(), kTag, "playedTime"))
                _playedTime = *t;
        } else if (name == "goods" && v.IsNumber()) {
            // The cap is the one that holds at this moment: while Models::building is null, saved
            // goods are bounded only by the float. Once a warehouse with a level is there, the
            // next updateGoodsCount cuts them to its storage.
            _goods.set(static_cast<float>(outside::clampLogged(v.GetDouble(), 0.0, goodsCapacity(), kTag, "goods")));
        } else if (name == "isEnableNotice") {
            // Anything but a JSON true, the number 1 included, switches the reminder off.
            _isEnableNotice = v.IsTrue();
        } else if (name == "miningGuidFished") {
            _miningGuidFished = v.IsTrue();
        } else if (name == "uid") {
            // 0 is a player the server has not named yet: the sign-in gives the id.
            if (auto uid = outside::inRange<int32_t>(v, 0, std::numeric_limits<int32_t>::max(), kTag, "uid"))
                _uid = *uid;
        } else if (name == "profile" && v.IsObject()) {
            rapidjson::Document mended;
            ProfileInfo::mendSaved(v, mended);
            auto profile = std::make_unique<ProfileInfo>();
            // The old profile is replaced only once the new one has read; otherwise the unique_ptr
            // frees the failed one and the old stays.
            if (profile->initWithJson(mended)) {
                delete _profile;
                _profile = profile.release();
            }
        } else if (name == "resources" && v.IsObject()) {
            for (auto& r : v.GetObject()) {
                const int id = Utils::translate<int>(std::string(r.name.GetString()));
                // Looked up once: the place found is where a new count goes.
                const auto at = _resources.lower_bound(id);
                // The first entry for an id wins, and an id the object already holds keeps its
                // count.
                if (at != _resources.end() && at->first == id) continue;
                // The entry's full name, such as "resources.7", tells the log which count was
                // mended.
                std::string member = "resources.";
                member += std::to_string(id);
                // Counts never go below 0; one beyond what the count holds stays at its largest.
                if (auto count = outside::inRange<long>(r.value, 0, kMaxCount, kTag, member.c_str()))
                    _resources.emplace_hint(at, id, EncryptionData<long>(*count));
            }
        } else if (name == "payCount" && v.IsObject()) {
            for (auto& p : v.GetObject()) {
                const int id = Utils::translate<int>(std::string(p.name.GetString()));
                if (_payCount.count(id)) continue;
                std::string member = "payCount.";
                member += std::to_string(id);
                if (auto count = outside::inRange<int32_t>(p.value, 0, std::numeric_limits<int32_t>::max(), kTag,
                                                           member.c_str()))
                    _payCount[id] = *count;
            }
        } else if (name == "dailyRewardLast") {
            // A claim ahead of the clock would hold the daily reward back until then.
            pastTime(v, "dailyRewardLast", _dailyRewardLast);
        } else if (name == "dailyRewardCounts") {
            if (auto n =
                    outside::inRange<int32_t>(v, 0, std::numeric_limits<int32_t>::max(), kTag, "dailyRewardCounts"))
                _dailyRewardCounts = *n;
        }
    }
    // Unsubscribing first keeps a second load of the same object from adding a second observer,
    // which would count every produced batch of goods twice.
    auto* impl = NotificationManager::getInstance()->getImpl(WarehouseStatus_Produced);
    impl->removeObserver(this);
    impl->addObserver(
        WarehouseStatus_Produced,
        [this](const WarehouseStatus&, FloorInfoBase*, const WarehouseEvent& event) { updateGoodsCount(event.goods); },
        this, nullptr, PRIORITY_MODEL);
    return true;
}

// Moves the rewards waiting in the settings into the bag; the elapsed time is not used. Besides
// outside callers, updateResourceCount comes here on each change of sinew.
void UserInfo::updateWithLeftTime(long) {
    // While another player's tower is being visited the rewards stay in the settings for a later
    // call.
    if (Models::isVisiting) return;
    auto& settings = engine::Settings::instance();
    std::map<int, long> rewards = rewardStrToMap(settings.getString("FriendReward"));
    if (rewards.empty()) return;
    if (Models::bag) Models::bag->updateCount(rewards);
    // The setting is emptied at once: only the save holds the rewards from here on.
    ModelBaseInfo::_bDirty = true;
    settings.setString("FriendReward", "");
    // Written out now, since a restart that still found the old text would grant the same rewards
    // again.
    settings.flush();
}

// Applies signed changes in ascending order of id. It does not test whether the player can afford
// them: a count stops at 0, so a caller that takes a payment must check first.
void UserInfo::updateResourceCount(const std::map<int, long>& changes) {
    for (auto& [id, change] : changes) {
        // Goods are kept apart from the map, as a float with the warehouse's cap, and post their
        // own status.
        if (id == ResourceId_Goods) {
            updateGoodsCount(static_cast<float>(change));
            continue;
        }
        if (change == 0) continue;
        auto it = _resources.find(id);
        if (it == _resources.end()) {
            // Taking from a resource the player has never held changes nothing and creates no
            // entry.
            if (change < 0) continue;
            it = _resources.emplace(id, EncryptionData<long>(0)).first;
        }
        // A count at its largest stays there instead of wrapping below 0.
        it->second.set(std::max(outside::addSaturated(it->second.get(), change), 0L));

        UserStatus code;
        if (id == ResourceId_Diamond) code = UserStatus_Diamond;
        else if (id == ResourceId_Gold) code = UserStatus_Gold;
        else if (id >= 1000 && id <= 1999) code = UserStatus_Stuff;
        else if (id == ResourceId_SlotsTicket) code = UserStatus_SlotsTicket;
        else if (id == ResourceId_Sinew) {
            updateWithLeftTime(0);
            code = UserStatus_Sinew;
        } else {
            continue;
        }
        ModelBaseInfo::_bDirty = true;
        // The status carries the change that was asked for, not the one that took effect: taking
        // 50 from 30 leaves 0 and posts -50.
        postStatus(code, this, {.change = change});
    }
}

void UserInfo::updateGoodsCount(float change) {
    float goods = std::max(_goods.get() + change, 0.0F);
    // A sum beyond the float's range becomes its largest value, and a change that is not a number
    // leaves 0, because it fails the comparison with 0. std::max alone would let both through.
    if (!std::isfinite(goods)) goods = change > 0 ? FLT_MAX : 0.0F;
    BuildingInfo* building = Models::building;
    WarehouseInfo* warehouse = building ? building->getWarehouse() : nullptr;
    // Whatever exceeds the storage is lost: 95 goods and 10 more with a storage of 100 leave 100.
    if (warehouse && warehouse->getLevel()) goods = std::min(goods, static_cast<float>(warehouse->getLevel()->storage));
    _goods.set(goods);
    // Goods are saved state like every other resource.
    ModelBaseInfo::_bDirty = true;
    // The posted change is rounded up to a whole number, so 0.3 is reported as 1 and -0.3 as 0.
    // The stored goods keep their fraction.
    postStatus(UserStatus_Goods, this, {.change = outside::fromDouble<long>(std::ceil(change)).value_or(0)});
}

// Goods are rounded down, so 9.9 counts as 9 and a price of 10 is not yet covered. An id without
// an entry counts as 0.
long UserInfo::getResourceCount(int id) const {
    // Without a warehouse to bound them, saved goods can stand near the float's largest.
    if (id == ResourceId_Goods) return outside::fromDouble<long>(std::floor(_goods.get())).value_or(0);
    auto it = _resources.find(id);
    return it == _resources.end() ? 0 : it->second.get();
}

void UserInfo::setUId(int32_t uid) {
    if (uid == _uid) return;
    _uid = uid;
    ModelBaseInfo::_bDirty = true;
}

// Starts a new avatar and carries nothing over from an earlier one; changeProfile is the way to
// keep collected decorations. Pointers taken from getProfile before the call are no longer valid
// after it.
void UserInfo::setProfile(const std::string& name, SystemCfg::UserInitResidentCfg* cfg) {
    auto* profile = new ProfileInfo();
    delete _profile;
    _profile = profile;
    _profile->initWithConfigure(name, cfg);
    ModelBaseInfo::_bDirty = true;
    postStatus(UserStatus_ProfileCreated, this, {.profile = _profile});
}

// With no configuration only the name changes. With one, the avatar is rebuilt for the new
// resident and takes along the decorations the player has collected.
void UserInfo::changeProfile(const std::string& name, SystemCfg::UserInitResidentCfg* cfg) {
    if (!cfg) {
        if (_profile) _profile->setName(name);
        // The posted profile is null when the player has none yet.
        postStatus(UserStatus_ProfileRenamed, this, {.profile = _profile});
        ModelBaseInfo::_bDirty = true;
        return;
    }
    auto* profile = new ProfileInfo();
    profile->initWithConfigure(name, cfg);
    if (_profile && _profile->getResidentCfg()) {
        ResidentCfg* old = _profile->getResidentCfg();
        SystemCfg::UserInitResidentCfg* initial = nullptr;
        // The starting residents are listed by gender, so the old resident's own gender selects
        // the list to search.
        auto list = Configures::system->userInitResidentIds.find(static_cast<GenderType>(old->sex));
        if (list != Configures::system->userInitResidentIds.end()) {
            for (auto* entry : list->second) {
                if (entry->resident && entry->resident->id == old->id) {
                    initial = entry;
                    break;
                }
            }
        }
        // When the old resident is not among the starting ones there is no set to compare with,
        // and no decoration is carried over.
        if (initial) {
            for (auto& [id, collected] : _profile->getCollected()) {
                bool isInitial = false;
                for (auto& [type, d] : initial->decorations) isInitial = isInitial || (d && d->id == id);
                // What the old resident came with stays behind. If it started with 1 and 2 and the
                // collection holds 1, 2 and 8, only 8 moves to the new profile.
                if (!isInitial) profile->addDecorate(collected->cfg, false);
            }
        }
    }
    // The old profile can go only now, because the loop above reads its collection.
    delete _profile;
    _profile = profile;
    postStatus(UserStatus_ProfileReplaced, this, {.profile = _profile});
    ModelBaseInfo::_bDirty = true;
}

void UserInfo::startGameTimer() {
    // A timer id other than 0 means the timer exists, so a repeated call does not start a second
    // one and double the play time.
    if (_gameTimerId != 0) return;
    _gameTimerId = static_cast<unsigned>(TimerManager::getInstance()->alloc([this](void*) { sinewUpdateTimer(1); },
                                                                            1.0F, 0.0F, TimerManager::REPEAT_FOREVER));
}

int UserInfo::getSinewMaxCount() const { return Configures::system->employSinewMaxCount; }

// Adds at most one unit of sinew per call, however many seconds are passed: with 3 left, a call
// with 10 seconds brings the countdown to 0 and grants one.
void UserInfo::sinewUpdateTimer(long seconds) {
    _playedTime = outside::addSaturated<int64_t>(_playedTime, seconds);
    _latestPlayTime = nowSeconds();
    // A save without the sinew entry counts as holding none; the first regenerated unit adds it.
    const long sinew = getResourceCount(ResourceId_Sinew);
    // At the maximum the countdown is left alone, and it goes on once some sinew has been spent.
    if (sinew >= getSinewMaxCount()) return;
    // 0 means no wait is running, and this call only starts one. With a recovery time of 3, the
    // first tick sets 3, the next three bring it to 2, 1 and 0, and the last of these grants the
    // unit.
    if (_sinewCountdown == 0) {
        _sinewCountdown = Configures::system->employSinewRecoverSec;
        return;
    }
    const int64_t left = _sinewCountdown - seconds;
    _sinewCountdown = std::max<int64_t>(0, left);
    if (left > 0) return;
    updateResourceCount({{ResourceId_Sinew, 1}});
}

void UserInfo::toggleNotice() {
    ModelBaseInfo::_bDirty = true;
    _isEnableNotice = !_isEnableNotice;
    postStatus(UserStatus_Notice, this, {.notice = _isEnableNotice});
}

void UserInfo::setMiningGuidFished(bool v) {
    if (_miningGuidFished == v) return;
    _miningGuidFished = v;
    ModelBaseInfo::_bDirty = true;
}

void UserInfo::addPayCount(int payPointId) {
    // The first purchase at a pay point creates its entry at 0 before counting it.
    int32_t& count = _payCount[payPointId];
    count = outside::addSaturated<int32_t>(count, 1);
    ModelBaseInfo::_bDirty = true;
    postStatus(UserStatus_PayCounted, this);
}

int UserInfo::getPayCount(int payPointId) const {
    auto it = _payCount.find(payPointId);
    return it == _payCount.end() ? 0 : it->second;
}

// Compares day numbers, not 24 hours passed, so a claim late in the day can be followed by another
// soon after. A player who has never claimed has 0 here, which lies before today.
bool UserInfo::hasDailyReward() const {
    BuildingInfo* building = Models::building;
    if (!building || building->getFloorCount() < 6) return false;
    return today() > Utils::getDays(static_cast<long>(_dailyRewardLast));
}

// The place in the reward cycle, counted from 1. With 7 days and 7 claims it is 1 while today's
// reward is open; once the seventh was claimed today it stays at 7, because that claim is taken
// off again.
int UserInfo::getCurDailyRewardDayIndex() const {
    int n = _dailyRewardCounts;
    if (today() <= Utils::getDays(static_cast<long>(_dailyRewardLast))) n -= 1;
    const auto days = Configures::dailyReward ? static_cast<unsigned>(Configures::dailyReward->size()) : 0U;
    if (days == 0) return 1;
    // The unsigned remainder keeps the result between 1 and the number of days even when n has
    // become -1.
    return static_cast<int>(static_cast<unsigned>(n) % days) + 1;
}

// The count and the time must change together: getCurDailyRewardDayIndex takes one claim off as
// soon as the time falls on today.
void UserInfo::addDailyRewardDays() {
    _dailyRewardCounts = outside::addSaturated<int32_t>(_dailyRewardCounts, 1);
    _dailyRewardLast = nowSeconds();
    postStatus(UserStatus_DailyReward, this);
}

namespace {

// The slot games counted today, from the stored settings: a day ahead of the clock is today, so
// the count starts afresh tomorrow instead of holding the day's games back until then.
struct SlotsDay {
    int day = 0;
    int games = 0;
};

// Only the returned copy is brought into range; the settings stay as they are until
// setPlaySlotsGameCount writes them.
SlotsDay storedSlotsDay() {
    auto& settings = engine::Settings::instance();
    const int now = today();
    SlotsDay stored{outside::clampLogged(settings.getInt("SLOTS_GAME_DATE", 0), 0, now, kTag, "SLOTS_GAME_DATE"),
                    outside::clampLogged(settings.getInt("SLOTS_GAME_NUM", 0), 0, std::numeric_limits<int>::max(), kTag,
                                         "SLOTS_GAME_NUM")};
    return stored;
}

}  // namespace

int UserInfo::getTodayPlaySlotsGameCount() const {
    const SlotsDay stored = storedSlotsDay();
    if (stored.day < today()) return 0;
    return stored.games;
}

// Adds to the day's count and does not replace it: 3 stored today and 1 passed in give 4. If the
// stored day is over, the count starts at the number passed in.
void UserInfo::setPlaySlotsGameCount(int games) {
    auto& settings = engine::Settings::instance();
    const SlotsDay stored = storedSlotsDay();
    const int day = today();
    settings.setInt("SLOTS_GAME_DATE", std::max(stored.day, day));
    settings.setInt("SLOTS_GAME_NUM", stored.day < day ? games : outside::addSaturated(stored.games, games));
    settings.flush();
}

// Undoes rewardMapToStr: Base64 text, then a JSON array of id and num pairs. Text that fails at
// any stage gives an empty map, which updateWithLeftTime treats as nothing waiting.
std::map<int, long> UserInfo::rewardStrToMap(const std::string& text) {
    std::map<int, long> rewards;
    if (text.empty() || !isBase64Text(text)) return rewards;
    std::string bytes;
    int length = 0;
    if (!Base64::decode(text, &bytes, &length) || length < 0) return rewards;
    // Cuts the buffer to the decoded length, so that no surplus bytes reach the JSON parser; the
    // minimum keeps resize from lengthening it.
    bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(length)));
    auto doc = JsonLoader::stringToJson(bytes);
    if (!doc || !doc->IsArray()) return rewards;
    for (auto& e : doc->GetArray()) {
        if (!e.IsObject()) continue;
        int id = 0;
        long num = 0;
        auto i = e.FindMember("id");
        if (i != e.MemberEnd() && i->value.IsInt()) id = i->value.GetInt();
        // A gift is never negative; the bag counts in 32 bits.
        auto n = e.FindMember("num");
        if (n != e.MemberEnd())
            num = outside::inRange<long>(n->value, 0, std::numeric_limits<int32_t>::max(), kTag, "FriendReward.num")
                      .value_or(0);
        // emplace keeps the first entry of a repeated id, and the numbers are not added up.
        rewards.emplace(id, num);
    }
    return rewards;
}

// Rewards of 2 for id 5 become [{"id":5,"num":2}] before encoding. An empty map gives empty text,
// which rewardStrToMap reads back as no rewards.
std::string UserInfo::rewardMapToStr(const std::map<int, long>& rewards) {
    if (rewards.empty()) return "";
    rapidjson::Document doc(rapidjson::kArrayType);
    auto& a = doc.GetAllocator();
    for (auto& [id, num] : rewards) {
        rapidjson::Value e(rapidjson::kObjectType);
        e.AddMember("id", id, a);
        e.AddMember("num", static_cast<int64_t>(num), a);
        // PushBack moves the element into the array and leaves it null, so each round builds a new
        // one.
        doc.PushBack(e, a);
    }
    const std::string json = JsonLoader::jsonToStr(doc);
    return Base64::encode(reinterpret_cast<const unsigned char*>(json.data()), static_cast<int>(json.size()));
}
