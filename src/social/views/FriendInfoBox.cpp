/*
 * Fills a box with one entry of the social model's friends list and passes its two action buttons
 * on to the social controller. showBox stores an index and calls updateInfo, which looks that
 * index up in the model's list and writes the figures into the layout. The box keeps the index and
 * no snapshot, so each updateInfo call reads whatever entry stands at that place at the time.
 */
#include "social/views/FriendInfoBox.h"

#include <stdexcept>
#include <string>

#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "mining/UserSnapshotInfo.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentView.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;
using socialviews::setText;

bool FriendInfoBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("FindImformation.csb");
    // Without a "root" node the box fails to initialise; a missing button is merely skipped.
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    initCloseBtn();
    for (const char* name : {"btn_delete", "btn_enter"})
        if (auto* button = seek<engine::ui::Widget>(root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    return true;
}

void FriendInfoBox::showBox(int index) {
    BoxViewBase::showBox();
    // The index must be stored before updateInfo runs, as that method takes it from the field.
    _index = index;
    updateInfo();
}

void FriendInfoBox::updateInfo() {
    if (!Models::social) return;
    const auto& friends = Models::social->getFriendsSnapshots();
    // With five friends, 0 to 4 pass, while -1 and 5 throw before the list is touched.
    if (_index < 0 || static_cast<std::size_t>(_index) >= friends.size()) throw std::out_of_range("vector");
    const UserSnapshotInfo& snapshot = *friends[static_cast<std::size_t>(_index)];
    engine::Node* root = seek(_widgetRoot, "root");
    socialviews::putFigure(seek(root, "point_employee"), snapshot.profile.get(), ResidentView::STATE_BOX, 1.5F);
    ViewHelper::setPlayerNameTxt(socialviews::seek<engine::ui::Text>(root, "lb_name"),
                                 snapshot.profile ? snapshot.profile->getName() : std::string());
    setText(root, "lb_num_floor", std::to_string(snapshot.score));
    setText(root, "lb_num_employee", std::to_string(snapshot.residentCount));
    setText(root, "lb_num_dream", std::to_string(snapshot.dreamJobCount));
    setText(root, "lb_num_achievement", std::to_string(snapshot.finishedAchievementCount));
}

void FriendInfoBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::social) return;
    if (sender->name() == "btn_delete") Controllers::social->clickRemomveFriend(this);
    else if (sender->name() == "btn_enter") Controllers::social->clickEnterFriendBuilding(this);
}

// Closing goes through the box controller, which is handed this box, and not straight to closeBox.
void FriendInfoBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
