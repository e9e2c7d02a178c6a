#pragma once

#include "player/views/avatar/AvatarBoxBase.h"

// The new player's avatar choice: the tutorial controller fills its figures and names and
// decides on the choice.
class SelectAvatarBox : public AvatarBoxBase {
public:
    static constexpr int kNameTouchTag = 100;

    static SelectAvatarBox* create() { return engine::create<SelectAvatarBox>(); }
    const char* typeName() const override { return "SelectAvatarBox"; }
    bool init() override;
    void showBox() override;

    // The invisible node over the name's place that opens the keyboard.
    engine::Node* getNameTouchNode() const { return _nameTouch; }

protected:
    const std::vector<std::string>& slotNames() const override;
    void onGender(GenderType gender) override;
    void onRandomClick() override;
    void onSureClick() override;

private:
    engine::Node* _nameTouch = nullptr;
};
