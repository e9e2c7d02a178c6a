/*
 * Links the ids of the social boxes, scenes and friend UI to functions that create them, so the
 * framework can build a view from its id alone. Three of the boxes also get a second function that
 * opens them with arguments: it casts the box to its own type, picks the one kind of argument that
 * box takes and passes it to the box's showBox. If the box or the argument is of another kind,
 * that function does nothing.
 */
#include "social/views/SocialViewsRegistry.h"

#include <cstdint>
#include <map>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "social/SocialController.h"
#include "social/views/FriendBuildingSceneView.h"
#include "social/views/FriendGameRewardBox.h"
#include "social/views/FriendInfoBox.h"
#include "social/views/FriendMainUI.h"
#include "social/views/FriendSearchBox.h"
#include "social/views/FriendsTopBox.h"
#include "social/views/LoginSceneView.h"
#include "social/views/PlayerListBox.h"

namespace {

void registerViews() {
    BoxRegistry::add(GameView::BOX_FRIENDS_TOP, [] { return static_cast<BoxViewBase*>(FriendsTopBox::create()); });
    BoxRegistry::add(
        GameView::BOX_FRIEND_SEARCH, [] { return static_cast<BoxViewBase*>(FriendSearchBox::create()); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* search = dynamic_cast<FriendSearchBox*>(box);
        const auto* callbacks = std::get_if<box_args::Callbacks>(&args);
        if (search && callbacks) search->showBox(callbacks->first, callbacks->second);
        });
    BoxRegistry::add(
        GameView::BOX_FRIEND_INFO, [] { return static_cast<BoxViewBase*>(FriendInfoBox::create()); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* info = dynamic_cast<FriendInfoBox*>(box);
        const auto* index = std::get_if<box_args::Int>(&args);
        if (info && index) info->showBox(index->value);
        });
    BoxRegistry::add(GameView::BOX_PLAYER_LIST, [] { return static_cast<BoxViewBase*>(PlayerListBox::create()); });
    BoxRegistry::add(
        GameView::BOX_FRIEND_GAME_REWARD, [] { return static_cast<BoxViewBase*>(FriendGameRewardBox::create()); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* reward = dynamic_cast<FriendGameRewardBox*>(box);
        const auto* given = std::get_if<box_args::MaterialsCallback>(&args);
        if (!reward || !given) return;
        // The materials are copied into a map ordered by id, where a repeated id keeps its last
        // count. A null materials pointer still opens the box, with an empty map.
        std::map<std::int32_t, std::int64_t> rewards;
        if (given->materials)
            for (const auto& [id, count] : *given->materials) rewards[id] = count;
        reward->showBox(rewards, given->callback);
        });

    GameView::registerScene(GameView::SCENE_LOGIN,
                            [] { return static_cast<SceneViewBase*>(LoginSceneView::create()); });
    GameView::registerScene(GameView::SCENE_FRIEND_BUILDING,
                            [] { return static_cast<SceneViewBase*>(FriendBuildingSceneView::create()); });
    GameView::registerUIView(GameView::UI_FRIEND, [] { return static_cast<UIViewBase*>(FriendMainUI::create()); });
}

}  // namespace

void registerSocialViews() {
    // The registries keep first entries only; a second run would just be noise in the log.
    static bool registered = false;
    if (!registered) {
        // The flag is set before the work starts, so a call made while the views are being
        // registered returns at once.
        registered = true;
        registerViews();
    }
}
