#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/SystemCfg.h"
#include "framework/Port.h"

class ResidentInfo;
class SelectAvatarBox;

// What the avatar boxes ask of the tutorial, which lives above the player library: its starting
// figures and random names, and where the new player's choices go.
class AvatarChoices {
public:
    virtual ~AvatarChoices() = default;
    // The starting figures of a gender, owned by the tutorial's model.
    virtual std::optional<std::vector<ResidentInfo*>> startingFigures(GenderType gender) = 0;
    virtual std::optional<std::string> randomName() = 0;
    virtual void chooseGender(SelectAvatarBox* box, GenderType gender) = 0;
    virtual void drawName(SelectAvatarBox* box) = 0;
    virtual void saveProfile(const std::string& name, ResidentInfo* figure) = 0;
};

// Without the tutorial there is nothing to ask: the boxes keep the figures and the name they
// show, and a choice goes nowhere.
class NullAvatarChoices final : public AvatarChoices {
public:
    std::optional<std::vector<ResidentInfo*>> startingFigures(GenderType) override { return std::nullopt; }
    std::optional<std::string> randomName() override { return std::nullopt; }
    void chooseGender(SelectAvatarBox*, GenderType) override {}
    void drawName(SelectAvatarBox*) override {}
    void saveProfile(const std::string&, ResidentInfo*) override {}
};

using AvatarChoicesPort = Port<AvatarChoices, NullAvatarChoices>;
