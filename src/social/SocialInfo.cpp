/*
 * Keeps the friends and random player lists in memory and builds them from outside JSON. Server
 * texts go through readSnapshotText into readSnapshot, while the device cache and a single added
 * friend enter at readSnapshot, so the same checks cover both routes. The lists are kept in
 * descending score order, which addFriendSnapshots relies on to find its insertion point.
 * Updating, adding or removing friends writes the cache first and posts afterwards, so an observer
 * is told only once the list has settled and the write has been tried.
 */
#include "social/SocialInfo.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>

#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "kit/JsonLoader.h"
#include "kit/OutsideValue.h"
#include "player/Models.h"
#include "player/UserInfo.h"
#include "tower/BuildingInfo.h"

namespace {

// std::sort is not stable, so players of equal score may come out in any order among themselves.
void sortByScore(SocialInfo::Snapshots& list) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->score > b->score; });
}

}  // namespace

ModelBaseInfo::JsonValuePtr SocialInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    value->AddMember("friendsCount", _friendsCount, allocator);
    return value;
}

// A missing count, or one outside 0 to the largest int, leaves the earlier value, which is 1 in a
// new model. Loading the cache afterwards fills the list but does not touch this count.
bool SocialInfo::initWithJson(const rapidjson::Value& value) {
    if (value.IsObject()) {
        auto count = value.FindMember("friendsCount");
        if (count != value.MemberEnd())
            if (auto n =
                    outside::inRange<int>(count->value, 0, std::numeric_limits<int>::max(), "social", "friendsCount"))
                _friendsCount = *n;
    }
    initFriendsSnapshotsWithLocal();
    return true;
}

std::unique_ptr<UserSnapshotInfo> SocialInfo::readSnapshot(const rapidjson::Value& value) {
    if (!value.IsObject()) return nullptr;
    // The value is turned back into text just to measure it: 65536 bytes still pass, 65537 are
    // refused before a snapshot object is built.
    if (JsonLoader::jsonToStr(value).size() > kMaxSnapshotBytes) {
        engine::logTag(engine::LogLevel::Warn, "social", "snapshot over %zu bytes refused", kMaxSnapshotBytes);
        return nullptr;
    }
    auto snapshot = std::make_unique<UserSnapshotInfo>();
    try {
        if (!snapshot->initWithJson(value)) return nullptr;
    } catch (const std::exception& e) {
        // Another player's game may know residents or decorations this one does not.
        engine::logTag(engine::LogLevel::Warn, "social", "snapshot refused: %s", e.what());
        return nullptr;
    }
    return snapshot;
}

// The length is tested before parsing, so an oversized text costs no parse. readSnapshot then
// measures the parsed value again, since its rewritten text can differ in length from the one
// received.
std::unique_ptr<UserSnapshotInfo> SocialInfo::readSnapshotText(const rapidjson::Value& text) {
    if (!text.IsString() || text.GetStringLength() > kMaxSnapshotBytes) return nullptr;
    rapidjson::Document doc;
    if (!JsonLoader::parseText(doc, {text.GetString(), text.GetStringLength()})) return nullptr;
    return readSnapshot(doc);
}

std::string SocialInfo::cachePath() { return engine::Files::instance().writablePath() + kCacheFile; }

// A file that is missing, unparsable or without the member leaves the current list as it is; a
// member that is no array empties it. Nothing is posted here.
void SocialInfo::initFriendsSnapshotsWithLocal() {
    const std::string path = cachePath();
    if (!engine::Files::instance().exists(path)) return;
    auto doc = JsonLoader::parse(path);
    if (!doc || !doc->IsObject()) return;
    auto list = doc->FindMember("friendSnapshots");
    if (list == doc->MemberEnd()) return;
    _friends.clear();
    if (list->value.IsArray()) {
        for (const auto& entry : list->value.GetArray())
            if (auto snapshot = readSnapshot(entry)) _friends.push_back(std::move(snapshot));
    }
    sortByScore(_friends);
}

void SocialInfo::snapshotsToLocal() {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    // PushBack moves each value into the list instead of copying it, so the values have to be
    // built with this document's own allocator.
    for (const auto& snapshot : _friends)
        if (JsonValuePtr value = snapshot->getJsonValue(a)) list.PushBack(*value, a);
    doc.AddMember("friendSnapshots", list, a);
    bool written = false;
    JsonLoader::store(doc, cachePath(), &written);
    if (!written) engine::logTag(engine::LogLevel::Warn, "social", "%s not written", kCacheFile);
}

void SocialInfo::updateSnapshots(const rapidjson::Value& array, Snapshots& list) {
    list.clear();
    if (array.IsArray()) {
        for (const auto& entry : array.GetArray())
            if (auto snapshot = readSnapshotText(entry)) list.push_back(std::move(snapshot));
    }
    sortByScore(list);
}

void SocialInfo::updateRandomSnapshots(const rapidjson::Value& array) {
    updateSnapshots(array, _random);
    post(SocialStatus_SnapshotsChanged);
}

// Every friend object is replaced, so pointers taken earlier from findFriend or the list are
// dangling after this call. The count covers only what could be read: five texts with one refused
// give 4.
void SocialInfo::updateFriendShoptshots(const rapidjson::Value& array) {
    updateSnapshots(array, _friends);
    _friendsCount = static_cast<int>(_friends.size());
    ModelBaseInfo::_bDirty = true;
    snapshotsToLocal();
    post(SocialStatus_SnapshotsChanged);
}

bool SocialInfo::addFriendSnapshots(const rapidjson::Value& object) {
    auto snapshot = readSnapshot(object);
    if (!snapshot) return false;
    // With scores 90, 70, 70, 40 and a newcomer of 70, the first lower score is the 40, so the
    // newcomer goes in just before it. If no score is lower, end() makes the insert an append.
    auto at = std::find_if(_friends.begin(), _friends.end(), [&](const auto& s) { return s->score < snapshot->score; });
    _friends.insert(at, std::move(snapshot));
    snapshotsToLocal();
    post(SocialStatus_SnapshotsChanged);
    return true;
}

// Matches by address, not by uid. The owner is moved out before the erase, so the snapshot
// outlives its list entry and the passed pointer stays valid for as long as the caller keeps the
// result.
std::unique_ptr<UserSnapshotInfo> SocialInfo::removeFriendSnapshot(const UserSnapshotInfo* snapshot) {
    auto at = std::find_if(_friends.begin(), _friends.end(), [&](const auto& s) { return s.get() == snapshot; });
    if (at == _friends.end()) return nullptr;
    std::unique_ptr<UserSnapshotInfo> removed = std::move(*at);
    _friends.erase(at);
    snapshotsToLocal();
    post(SocialStatus_SnapshotsChanged);
    return removed;
}

UserSnapshotInfo* SocialInfo::findFriend(int uid) const {
    for (const auto& s : _friends)
        if (s->uid == uid) return s.get();
    return nullptr;
}

bool SocialInfo::getFindGameEnabled() const {
    // The floor count must exceed 3: a tower of three floors does not qualify, one of four does.
    return _serverEnable && Models::isFriend != FriendState_None && Models::building &&
           Models::building->getFloorCount() > 3;
}

void SocialInfo::setServerEnable(bool enable) {
    if (enable == _serverEnable) return;
    _serverEnable = enable;
    post(SocialStatus_ServerEnableChanged);
}

std::pair<int, int> SocialInfo::findGameFinish() {
    if (!Configures::exhibitions || Configures::exhibitions->empty())
        throw std::out_of_range("vector::at: no exhibitions");
    auto& settings = engine::Settings::instance();
    const int64_t now = engine::Clock::instance().nowMillis() / 1000;
    // The key is the bare uid and the value is in whole seconds: 1700000000123 ms is stored as
    // "1700000000".
    if (Models::user) settings.setString(std::to_string(Models::user->getUId()), std::to_string(now));
    const long last = static_cast<long>(Configures::exhibitions->size()) - 1;
    const PropCfg* prop = Configures::exhibitions->at(static_cast<std::size_t>(Utils::getRandomNumber(0, last)));
    std::map<int, long> rewards = UserInfo::rewardStrToMap(settings.getString(kFriendRewardKey));
    // An id not booked yet starts from 0 and becomes 1; one already booked twice becomes 3. Finds
    // therefore add up in the stored text until something else takes them out.
    rewards[prop->id] += 1;
    settings.setString(kFriendRewardKey, UserInfo::rewardMapToStr(rewards));
    settings.flush();
    return {prop->id, 1};
}

void SocialInfo::post(SocialStatus status) { NotificationManager::getInstance()->getImpl(status)->post(status, this); }
