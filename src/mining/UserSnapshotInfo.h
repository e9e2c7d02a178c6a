#pragma once

#include <memory>

#include <rapidjson/document.h>

#include "framework/ModelBaseInfo.h"

class ProfileInfo;

// The public summary of one player as the game server hands it out: floor count, residents,
// achievements, roof, avatar and mining depth. Friends, random players and the mining game's
// miners are all snapshots; the miners need it first, so it lives with them and the social
// features build on it.
class UserSnapshotInfo : public ModelBaseInfo {
public:
    UserSnapshotInfo();
    UserSnapshotInfo(const UserSnapshotInfo&) = delete;
    UserSnapshotInfo& operator=(const UserSnapshotInfo&) = delete;
    ~UserSnapshotInfo() override;

    // Only snapshots with a profile are written; without one the result is empty.
    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // Reads the members of an object (numbers as 32-bit integers, other types ignored); true
    // when the snapshot has a profile afterwards. A profile naming a resident or decoration the
    // tables lack throws std::out_of_range, like every other data error.
    bool initWithJson(const rapidjson::Value& value) override;

    // The index of the first "minerScoopValue" entry at or above the depth; the last index when
    // every entry is smaller; -1 for an empty list.
    int getScoopValue() const;

    int score = 0;
    int residentCount = 0;
    int dreamJobCount = 0;
    int roofId = 0;
    int finishedAchievementCount = 0;
    std::unique_ptr<ProfileInfo> profile;
    int uid = 0;
    int version = 100;
    int deep = 0;

protected:
    // The snapshot's members, "profile" only when it has one.
    void writeMembers(JsonSink& out) const;
};
