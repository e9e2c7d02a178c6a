/*
 * Builds a sideways scrolling list of friends between two wide background strips that move at
 * their own speeds. init places the buttons and strips, and showBox fills the list and starts
 * listening for snapshot changes, each of which runs updateListView again. The list view reports
 * taps and scrolling through call-backs set here: taps go to the social controller, scroll offsets
 * move the strips.
 */
#include "social/views/FriendsTopBox.h"

#include <string>

#include "engine/Director.h"
#include "framework/BoundlessMap.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "player/Models.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "social/views/FriendsTopListView.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;

bool FriendsTopBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("topOfFriends.csb");
    if (!_widgetRoot) return false;
    // The street stands on the window's bottom edge, not in its middle.
    _widgetRoot->setPosition(_widgetRoot->position().x, 0);
    const engine::Size window = engine::Director::instance().windowSize();

    auto* walk = seek<engine::ui::Widget>(_widgetRoot, "btn_takeAWalk");
    auto* home = seek<engine::ui::Widget>(_widgetRoot, "btn_goHome");
    auto* find = seek<engine::ui::Widget>(_widgetRoot, "btn_find");
    for (engine::ui::Widget* button : {walk, home, find})
        if (button)
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    if (walk && walk->parent()) {
        // The window's bottom edge is converted into the parent's coordinates, because the layout
        // may be shifted or scaled against the window. The home button takes the same value, which
        // holds as long as both buttons share a parent.
        const float bottom = walk->parent()->toLocal({0, 0}).y;
        walk->setPosition(walk->position().x, bottom);
        if (home) home->setPosition(home->position().x, bottom);
    }
    // The same conversion for the window's top edge, where the find button goes.
    if (find && find->parent()) find->setPosition(find->position().x, find->parent()->toLocal({0, window.height}).y);

    if (engine::Node* holder = seek(_widgetRoot, "point_bg")) {
        // Ten window widths are asked for, so a 640 wide window gives 6400.
        _skyMap = BoundlessMap::create(10 * window.width, {kSkyImage});
        if (_skyMap) {
            holder->addChild(_skyMap);
            _skyMap->setAnchor({0, 0});
            _skyMap->setDisplayX(0);
            const float height = _skyMap->contentSize().height;
            // Stretches the sky to the window's height: an image 480 high in a window of 960 is
            // scaled by 2. A height of zero is left alone to avoid dividing by it. The foreground
            // below keeps its own height.
            if (height > 0) _skyMap->setScaleY(window.height / height);
        }
    }
    if (engine::Node* holder = seek(_widgetRoot, "point_bgCover")) {
        _foregroundMap = BoundlessMap::create(10 * window.width, {kForegroundImage});
        if (_foregroundMap) {
            holder->addChild(_foregroundMap);
            _foregroundMap->setAnchor({0, 0});
            _foregroundMap->setPosition(_foregroundMap->position().x, 0);
            _foregroundMap->setDisplayX(0);
        }
    }
    return true;
}

void FriendsTopBox::closeBox() { BoxViewBase::closeBox(); }

void FriendsTopBox::showBox() {
    BoxViewBase::showBox();
    // The list is filled at once, as the observer added next reports only later changes.
    updateListView();
    NotificationManager::getInstance()
        ->getImpl(SocialStatus_SnapshotsChanged)
        ->addObserver(
            SocialStatus_SnapshotsChanged,
            [this](const SocialStatus&, SocialInfo*, const NoPayload&) { onUpdateSnapshot(); }, this, Models::social,
            PRIORITY_NORMAL);
}

void FriendsTopBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    const std::string& name = sender->name();
    if (name == "btn_takeAWalk") {
        if (Controllers::social) Controllers::social->clickShowRandomPlayers(this);
    } else if (name == "btn_goHome") {
        // Going home just closes this box; the other two buttons leave it to the social
        // controller.
        if (Controllers::box) Controllers::box->closeBox(this);
    } else if (name == "btn_find") {
        if (Controllers::social) Controllers::social->clickAddFriend();
    }
}

void FriendsTopBox::onItemClick(int index) {
    if (Controllers::social) Controllers::social->clickShowFriendDetail(index);
}

// At an offset of -100 the foreground is moved to -130 and the sky to -20, while the list itself
// moves by 100, which gives the sense of depth.
void FriendsTopBox::onListScroll(engine::Vec2 offset) {
    if (_foregroundMap) _foregroundMap->setDisplayX(offset.x * kForegroundSpeed);
    if (_skyMap) _skyMap->setDisplayX(offset.x * kSkySpeed);
}

void FriendsTopBox::onUpdateSnapshot() { updateListView(); }

// Builds the list view on the first call and afterwards only hands it data. If the layout lacks
// the cell or the holder, nothing is built and a later call tries again.
void FriendsTopBox::updateListView() {
    if (!_listView) {
        engine::Node* root = seek(_widgetRoot, "root");
        auto* cell = seek<engine::ui::Widget>(root, "floor");
        engine::Node* holder = seek(root, "point_scroll");
        if (!cell || !holder) return;
        const engine::Size window = engine::Director::instance().windowSize();
        // The list reaches from the holder up to the window's top: in a window 1136 high with the
        // holder at 136, it is 1000 high.
        _listView = FriendsTopListView::create({window.width, window.height - holder->position().y}, cell);
        if (!_listView) return;
        // The call-backs capture this box, and the list view holding them sits inside the box's
        // own layout.
        _listView->setItemClickCallback([this](int index) { onItemClick(index); });
        _listView->setScrollCallback([this](engine::Vec2 offset) { onListScroll(offset); });
        holder->addChild(_listView);
    }
    // The list view keeps this pointer and does not copy the list, so it has to be set again after
    // a change. Null gives an empty street.
    _listView->setData(Models::social ? &Models::social->getFriendsSnapshots() : nullptr);
}
