#include "mining/UserSnapshotInfo.h"

#include <string_view>

#include "config/Configures.h"
#include "player/ProfileInfo.h"

UserSnapshotInfo::UserSnapshotInfo() = default;
UserSnapshotInfo::~UserSnapshotInfo() = default;

ModelBaseInfo::JsonValuePtr UserSnapshotInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& a) {
    if (!profile) return nullptr;
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    value->AddMember("score", score, a);
    value->AddMember("residentCount", residentCount, a);
    value->AddMember("dreamJobCount", dreamJobCount, a);
    JsonValuePtr pithy = profile->getPithyJsonValue(a);
    value->AddMember("profile", *pithy, a);
    value->AddMember("roofId", roofId, a);
    value->AddMember("uid", uid, a);
    value->AddMember("finishedAchievementCount", finishedAchievementCount, a);
    value->AddMember("version", version, a);
    value->AddMember("deep", deep, a);
    return value;
}

bool UserSnapshotInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return profile != nullptr;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "profile") {
            if (!m.value.IsObject()) continue;
            auto read = std::make_unique<ProfileInfo>();
            if (read->initWithJson(m.value)) profile = std::move(read);
            continue;
        }
        if (!m.value.IsInt()) continue;
        const int n = m.value.GetInt();
        if (name == "score") score = n;
        else if (name == "residentCount") residentCount = n;
        else if (name == "dreamJobCount") dreamJobCount = n;
        else if (name == "roofId") roofId = n;
        else if (name == "finishedAchievementCount") finishedAchievementCount = n;
        else if (name == "uid") uid = n;
        else if (name == "version") version = n;
        else if (name == "deep") deep = n;
    }
    return profile != nullptr;
}

int UserSnapshotInfo::getScoopValue() const {
    if (!Configures::mining) return -1;
    const auto& values = Configures::mining->minerScoopValue;
    if (values.empty()) return -1;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] >= deep) return static_cast<int>(i);
    return static_cast<int>(values.size()) - 1;
}
