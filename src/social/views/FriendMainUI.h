#pragma once

#include "framework/UIViewBase.h"
#include "social/SocialStatus.h"
#include "tower/TowerStatus.h"

// The UI over a visited tower (UI type 2): the way home, adding a stranger as a friend and the
// find game, whose hiding avatar, talk bubble and button follow the social controller's status
// codes.
class FriendMainUI : public UIViewBase {
public:
    static FriendMainUI* create() { return engine::create<FriendMainUI>(); }
    const char* typeName() const override { return "FriendMainUI"; }

    static constexpr int kLightTag = 200;
    static constexpr const char* kLightEffect = "tanhao";
    static constexpr float kAvatarScale = 1.4F;

    bool init() override;
    void onBtnClick(engine::ui::Widget* sender);
    void setAddBtnVisible(bool visible);
    void showConfirmContainer();
    void closeConfirmContainer();
    // The player's avatar plays the find game on a floor of the tower shown.
    void onStartFindGame();
    void onEndFindGame();
    void onActivateFindGame();
    void showFindGameInfo(bool wrongFloor);
    void updateFindGameBtnState();

    engine::Node* getFriendContainer() const { return _friendContainer; }
    engine::Node* getTalkContainer() const { return _talkContainer; }
    engine::Node* getConfirmContainer() const { return _confirmContainer; }

private:
    engine::Node* _friendContainer = nullptr;
    engine::Node* _talkContainer = nullptr;
    engine::Node* _confirmContainer = nullptr;
};
