#pragma once

#include "player/views/avatar/AvatarBoxBase.h"

// Changes the avatar's name, gender and figure; the avatar itself heads the figures of its own
// gender, and confirming it only renames.
class ChangeAvatarBox : public AvatarBoxBase {
public:
    static ChangeAvatarBox* create() { return engine::create<ChangeAvatarBox>(); }
    const char* typeName() const override { return "ChangeAvatarBox"; }
    bool init() override;
    void showBox() override;

protected:
    const std::vector<std::string>& slotNames() const override;
    void onGender(GenderType gender) override;
    void onRandomClick() override;
    void onSureClick() override;
};
