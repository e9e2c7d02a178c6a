/*
 * Shows won rewards as a centred row of icons with counts and passes the OK click to the caller.
 * init finds the layout's hidden sample item and its region; showBox then clones that sample once
 * per reward through getItem.
 */
#include "social/views/FriendGameRewardBox.h"

#include <string>

#include "framework/GameMusic.h"
#include "framework/ViewHelper.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;

bool FriendGameRewardBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("findReward.csb");
    if (!_widgetRoot) return false;
    // This layout has no "root": its widgets sit at the top level.
    if (auto* ok = _widgetRoot->childByName<engine::ui::Widget>("btn_sure"))
        btnAddClickEventListener(
            ok, [this](engine::ui::Widget* sender) { onOkClick(sender); }, "btn_normal", true);
    _item = _widgetRoot->childByName<engine::ui::Widget>("item");
    // The sample stays hidden and serves only as the pattern for the clones.
    socialviews::show(_item, false);
    _region = _widgetRoot->childByName("region");
    return true;
}

void FriendGameRewardBox::showBox(const std::map<std::int32_t, std::int64_t>& rewards, const BoxCallback& callback) {
    _okCallback = callback;
    if (_region) {
        // Clears the items of an earlier showing, so that a box shown twice does not stack them.
        _region->removeAllChildren();
        const engine::Size size = _region->contentSize();
        // One more gap than items leaves equal margins: a width of 300 with two rewards gives a
        // step of 100 and items at 100 and 200. The added 1 also keeps an empty map from dividing
        // by zero.
        const float step = size.width / static_cast<float>(rewards.size() + 1);
        float x = 0;
        for (const auto& [id, count] : rewards) {
            // x advances even when no item could be made, so a missing one leaves a gap and the
            // others keep their places.
            x += step;
            if (engine::ui::Widget* item = getItem(id, count)) {
                _region->addChild(item);
                item->setPosition(x, size.height * 0.5F);
            }
        }
    }
    BoxViewBase::showBox();
    GameMusic::getInstance()->playSoundEffect("reward", false, 1.0F);
}

engine::ui::Widget* FriendGameRewardBox::getItem(int id, std::int64_t count) {
    engine::ui::Widget* item = ViewHelper::cloneWidget(_item);
    if (!item) return nullptr;
    // The clone comes from the hidden sample, so it has to be made visible. Without an icon for
    // the id, the item still shows its count.
    item->setVisible(true);
    if (engine::Node* holder = seek(item, "point_item"))
        if (engine::Sprite* icon = ViewHelper::getMaterialIcon(id, false)) holder->addChild(icon);
    std::string text = std::to_string(count);
    // A char inserted, not "x" + text: GCC 12 at -O3 warns falsely (-Wrestrict) inside that operator+.
    text.insert(text.begin(), 'x');
    socialviews::setText(item, "lb_num_item", text);
    return item;
}

void FriendGameRewardBox::onOkClick(engine::ui::Widget*) {
    // The call-back gets null instead of a box, and this handler does not close the box itself.
    if (_okCallback) _okCallback(nullptr);
}
