#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/BoxViewBase.h"

namespace engine {
class Armature;
}
class WheelView;

// The slot machine's box: its reels, the hand bar, the lamps, the win animation and the flying
// reward icons. It shows what the slots controller decides and sends it every pull.
class SlotsViewBox : public BoxViewBase {
public:
    static SlotsViewBox* create() { return engine::create<SlotsViewBox>(); }
    const char* typeName() const override { return "SlotsViewBox"; }

    bool init() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    using BoxViewBase::showBox;
    virtual void showBox(const std::vector<int>& iconIds);

    void roll();
    void setLED(bool on);
    void showRewardLight();
    void showRewardIcon(const std::map<int, long>& rewards);
    void updateGameCoins();
    void initStick();
    void initWheel();
    void reset();
    void clearWheel();

    // A touch on the hand bar: a pull when every reel has stopped.
    bool pullHandBar();

    const std::vector<int>& getIconIds() const { return _iconIds; }
    const std::vector<WheelView*>& getReels() const { return _reels; }
    const std::vector<int>& getResults() const { return _results; }
    int getStoppedReels() const { return _stopped; }
    engine::Armature* getLamp() const { return _lamp; }
    engine::Armature* getHandBar() const { return _handBar; }
    engine::Armature* getWin() const { return _win; }

private:
    void onReelStop(WheelView* reel, int iconId);
    void payPendingWin();
    engine::Armature* armatureIn(const char* widget, const char* name);

    engine::Node* _root = nullptr;
    engine::ui::Widget* _rewardTemplate = nullptr;
    std::vector<int> _iconIds;
    std::vector<WheelView*> _reels;
    engine::Armature* _lamp = nullptr;
    engine::Armature* _handBar = nullptr;
    engine::Armature* _win = nullptr;
    std::vector<int> _results;
    int _stopped = 0;
    // A win whose animation still plays: paid at its end, or at once when the next pull starts or
    // the box closes.
    std::vector<int> _pendingWin;
    bool _winPending = false;
};
