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

    static const std::map<std::string, std::string>& BUTTONS();
    // The shown resident while it is hired, null once it is not.
    ResidentInfo* getResident() const;

private:
    void draw(ResidentInfo* resident);

    // The resident is looked up at each use: an expel frees its record while the box is open.
    int _cfgId = 0;
    engine::Node* _root = nullptr;
};
