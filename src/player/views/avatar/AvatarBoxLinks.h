#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/SystemCfg.h"

class ResidentInfo;
class SelectAvatarBox;

// What the avatar boxes need of the tutorial subsystem above the player: its starting figures, its
// random names and the new player's choices. An empty entry is a subsystem that is not linked: no
// figures are offered, no name is drawn, the choice goes nowhere.
struct AvatarBoxLinks {
    // GuideInfo::getUserResidents: the starting figures of a gender, owned by the tutorial model.
    std::function<std::vector<ResidentInfo*>(GenderType gender)> getUserResidents;
    // GuideInfo::getRandomUserName.
    std::function<std::string()> getRandomUserName;
    // GuideController::clickGender, clickRandomName and clickSaveProfile.
    std::function<void(SelectAvatarBox* box, GenderType gender)> clickGender;
    std::function<void(SelectAvatarBox* box)> clickRandomName;
    std::function<void(const std::string& name, ResidentInfo* figure)> clickSaveProfile;

    static AvatarBoxLinks& get();
};
