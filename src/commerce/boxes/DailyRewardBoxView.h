#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "framework/BoxViewBase.h"

class DailyRewardCfg;

// The daily reward: one cell per day of the cycle, today's marked, the claimed ones covered,
// and the claim and doubled-claim buttons. The claim itself is the user controller's.
class DailyRewardBoxView : public BoxViewBase {
public:
    static DailyRewardBoxView* create() { return engine::create<DailyRewardBoxView>(); }
    const char* typeName() const override { return "DailyRewardBoxView"; }
    ~DailyRewardBoxView() override;

    bool init() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    void onButtonClick(engine::ui::Widget* sender) override;

    void updateView();
    void updateItem(engine::ui::Widget* cell, const DailyRewardCfg& record);
    // Plays the reward effect; the claim runs at its end.
    void showRewardAnimation(const std::function<void()>& done);

    bool isClaiming() const { return _claiming; }
    const std::vector<std::pair<DailyRewardCfg*, engine::ui::Widget*>>& getCells() const { return _cells; }
    engine::ui::Widget* getGetButton() const { return _getButton; }
    engine::ui::Widget* getAdsButton() const { return _adsButton; }

    static constexpr int kEffectTag = 300;

private:
    bool _claiming = false;
    // By day, in the order of the table.
    std::vector<std::pair<DailyRewardCfg*, engine::ui::Widget*>> _cells;
    engine::ui::Widget* _getButton = nullptr;
    engine::ui::Widget* _adsButton = nullptr;
    bool _listening = false;
};
