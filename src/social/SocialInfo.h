#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "framework/ModelBaseInfo.h"
#include "mining/UserSnapshotInfo.h"
#include "social/SocialStatus.h"

// What the game knows of other players: the friends' snapshots (also cached on the device in
// "sna.s"), the random players offered for a walk, the friends count shown to the player and
// whether the find game may be played in the tower being visited. Saved as {"friendsCount"}.
class SocialInfo : public ModelBaseInfo {
public:
    using Snapshots = std::vector<std::unique_ptr<UserSnapshotInfo>>;

    static constexpr const char* kCacheFile = "sna.s";
    static constexpr const char* kFriendRewardKey = "FriendReward";
    // Snapshots come from other players' games through the server: one larger than this is refused
    // before it is read.
    static constexpr std::size_t kMaxSnapshotBytes = std::size_t{64} * 1024;

    SocialInfo() = default;
    SocialInfo(const SocialInfo&) = delete;
    SocialInfo& operator=(const SocialInfo&) = delete;
    ~SocialInfo() override = default;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override;
    // The saved member, then the friends' snapshots from the device's cache.
    bool initWithJson(const rapidjson::Value& value) override;

    // A snapshot of another player, or null when it is no object, too large, has no profile or
    // names something the tables lack.
    static std::unique_ptr<UserSnapshotInfo> readSnapshot(const rapidjson::Value& value);
    // The same from the JSON text the server hands out.
    static std::unique_ptr<UserSnapshotInfo> readSnapshotText(const rapidjson::Value& text);

    void initFriendsSnapshotsWithLocal();
    void snapshotsToLocal();
    // Replaces the list with the snapshots of an array of JSON texts, highest score first;
    // anything unreadable is skipped.
    static void updateSnapshots(const rapidjson::Value& array, Snapshots& list);
    void updateRandomSnapshots(const rapidjson::Value& array);
    void updateFriendShoptshots(const rapidjson::Value& array);
    // Inserts a friend after every friend of equal or higher score; false when it is unreadable.
    bool addFriendSnapshots(const rapidjson::Value& object);
    // Takes that very snapshot out of the friends list and hands it over; null when it is not there.
    std::unique_ptr<UserSnapshotInfo> removeFriendSnapshot(const UserSnapshotInfo* snapshot);
    static void clearOldData(Snapshots& list) { list.clear(); }

    const Snapshots& getFriendsSnapshots() const { return _friends; }
    const Snapshots& getRandomSnapshots() const { return _random; }
    UserSnapshotInfo* findFriend(int uid) const;
    bool isFriendUid(int uid) const { return findFriend(uid) != nullptr; }
    int getFriendsCount() const { return _friendsCount; }

    bool getFindGameEnabled() const;
    bool getServerEnable() const { return _serverEnable; }
    void setServerEnable(bool enable);
    bool getIsFinding() const { return _isFinding; }
    void setFindGameState(bool finding) { _isFinding = finding; }
    // Books one random exhibition prop for the player (stored setting "FriendReward") and the
    // time of the find under the visited player's uid; (prop id, 1). An empty exhibition list
    // throws std::out_of_range before anything is written.
    std::pair<int, int> findGameFinish();

    static std::string cachePath();

private:
    void post(SocialStatus status);

    Snapshots _random;
    Snapshots _friends;
    int _friendsCount = 1;
    bool _isFinding = false;
    bool _serverEnable = false;
};
