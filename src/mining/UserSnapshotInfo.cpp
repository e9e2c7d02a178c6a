/*
 * Reads and writes the summary of one player and places the player's depth among the configured
 * scoop values. The profile decides whether a snapshot counts: without one nothing is written and
 * a read reports false. Numbers are range-checked one by one, so a bad member costs only its own
 * field.
 */
#include "mining/UserSnapshotInfo.h"

#include <string_view>

#include <limits>

#include "config/Configures.h"
#include "kit/OutsideValue.h"
#include "player/ProfileInfo.h"

// Constructor and destructor are defined here because the unique_ptr to ProfileInfo needs the
// complete type, which the header only declares.
UserSnapshotInfo::UserSnapshotInfo() = default;
UserSnapshotInfo::~UserSnapshotInfo() = default;

void UserSnapshotInfo::writeMembers(JsonSink& out) const {
    out.member("score", score);
    out.member("residentCount", residentCount);
    out.member("dreamJobCount", dreamJobCount);
    if (profile) {
        out.key("profile");
        out.startObject();
        profile->writePithy(out);
        out.endObject();
    }
    out.member("roofId", roofId);
    out.member("uid", uid);
    out.member("finishedAchievementCount", finishedAchievementCount);
    out.member("version", version);
    out.member("deep", deep);
}

bool UserSnapshotInfo::writeJson(JsonSink& out) {
    // Refused before the object is opened, so the sink gets no half-written snapshot.
    if (!profile) return false;
    out.startObject();
    writeMembers(out);
    out.endObject();
    return true;
}

bool UserSnapshotInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return profile != nullptr;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "profile") {
            if (!m.value.IsObject()) continue;
            // Read into a fresh profile that takes over only on success; a member that fails to
            // read leaves the earlier profile in place.
            auto read = std::make_unique<ProfileInfo>();
            if (read->initWithJson(m.value)) profile = std::move(read);
            continue;
        }
        // Another player's game wrote these: counts are never negative, ids keep the type's range.
        constexpr int top = std::numeric_limits<int>::max();
        constexpr int bottom = std::numeric_limits<int>::min();
        auto take = [&](int& field, int lo, const char* member) {
            // A value that is refused leaves the field at what it held before.
            if (auto n = outside::inRange<int>(m.value, lo, top, "snapshot", member)) field = *n;
        };
        if (name == "score") take(score, 0, "score");
        else if (name == "residentCount") take(residentCount, 0, "residentCount");
        else if (name == "dreamJobCount") take(dreamJobCount, 0, "dreamJobCount");
        else if (name == "roofId") take(roofId, bottom, "roofId");
        else if (name == "finishedAchievementCount") take(finishedAchievementCount, 0, "finishedAchievementCount");
        else if (name == "uid") take(uid, bottom, "uid");
        else if (name == "version") take(version, bottom, "version");
        else if (name == "deep") take(deep, 0, "deep");
    }
    // The answer is about the snapshot after the read: an update without "profile" still succeeds
    // when one was read earlier.
    return profile != nullptr;
}

int UserSnapshotInfo::getScoopValue() const {
    if (!Configures::mining) return -1;
    const auto& values = Configures::mining->minerScoopValue;
    if (values.empty()) return -1;
    // With the values 10, 20, 30, depths 15 and 20 both give index 1, and depth 31 passes every
    // entry and gives the last index, 2.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] >= deep) return static_cast<int>(i);
    return static_cast<int>(values.size()) - 1;
}
