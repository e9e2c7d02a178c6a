#pragma once

#include <map>
#include <string>

#include "framework/BoxViewBase.h"

class ResidentInfo;

// The resident detail box (1007): figure, stars, shop bonuses, current job and dreams, and the
// buttons that take the resident off its post, choose a post or expel it.
class ResidentInfoBox : public BoxViewBase {
public:
    static ResidentInfoBox* create() { return engine::create<ResidentInfoBox>(); }
    const char* typeName() const override { return "ResidentInfoBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;

    using BoxViewBase::showBox;
    virtual void showBox(int cfgId);
    virtual void onBtnClick(engine::ui::Widget* sender);

    static const std::map<std::string, std::string> BUTTONS;
    ResidentInfo* getResident() const { return _resident; }

private:
    void draw();

    ResidentInfo* _resident = nullptr;
    int _cfgId = 0;
    engine::Node* _root = nullptr;
};
