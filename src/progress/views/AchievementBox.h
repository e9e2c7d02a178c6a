#pragma once

#include "engine/ui/ScrollView.h"
#include "framework/AdsService.h"
#include "framework/BoxViewBase.h"
#include "progress/AchievementStatus.h"

class AchievementProgressInfo;

// The achievement list: achievements under way or finished, finished ones first, each finished
// one with a claim button paid through an ad.
class AchievementBox : public BoxViewBase {
public:
    static constexpr AdPoint kAdPoint{AdsPointId_AchievementReward};

    static AchievementBox* create() { return engine::create<AchievementBox>(); }
    ~AchievementBox() override;
    const char* typeName() const override { return "AchievementBox"; }

    bool init() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    virtual void onItemBtnClick(engine::ui::Widget* sender);

    // Rebuilds the list; whether a finished achievement is listed.
    bool updateList(AchievementProgressStatus status);
    // Claim buttons bright and touchable exactly when an ad may be shown; whether it may.
    bool updateBtnEnabled();
    engine::ui::Widget* getItem(AchievementProgressInfo* record, int key);

    engine::ui::ListView* getList() const { return _list; }

private:
    void stopListening();

    engine::ui::ListView* _list = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::ui::Widget* _diamondIcon = nullptr;
    bool _listening = false;
};
