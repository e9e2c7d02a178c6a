#pragma once

#include "framework/BoxViewBase.h"
#include "social/SocialStatus.h"

class BoundlessMap;
class FriendsTopListView;

// The friends box: the friends' towers on a street that scrolls sideways in front of a slower
// sky and a faster foreground, with buttons for a walk to random players, adding a friend and
// going home. It shows the social model's friends list and follows its changes.
class FriendsTopBox : public BoxViewBase {
public:
    static FriendsTopBox* create() { return engine::create<FriendsTopBox>(); }
    const char* typeName() const override { return "FriendsTopBox"; }

    static constexpr const char* kSkyImage = "other/friend_top_bg.png";
    static constexpr const char* kForegroundImage = "other/friend_top_fg.png";
    static constexpr float kForegroundSpeed = 1.3F;
    static constexpr float kSkySpeed = 0.2F;

    bool init() override;
    void closeBox() override;
    void showBox() override;

    void onBtnClick(engine::ui::Widget* sender);
    void onItemClick(int index);
    void onListScroll(engine::Vec2 offset);
    void onUpdateSnapshot();
    void updateListView();

    FriendsTopListView* getListView() const { return _listView; }
    BoundlessMap* getSkyMap() const { return _skyMap; }
    BoundlessMap* getForegroundMap() const { return _foregroundMap; }

private:
    FriendsTopListView* _listView = nullptr;
    BoundlessMap* _skyMap = nullptr;
    BoundlessMap* _foregroundMap = nullptr;
};
