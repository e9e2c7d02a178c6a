/*
 * Registers a factory for three boxes, each under its GameView id. The static local's initializer
 * runs once however often the function is called, and the casts to BoxViewBase give the factories
 * one common return type.
 */
#include "player/views/avatar/AvatarBoxesRegistry.h"

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "player/views/avatar/ChangeAvatarBox.h"
#include "player/views/avatar/ChangeDressBox.h"
#include "player/views/avatar/SelectAvatarBox.h"

void registerAvatarBoxes() {
    static const bool done = [] {
        BoxRegistry::add(GameView::BOX_CHANGE_AVATAR,
                         [] { return static_cast<BoxViewBase*>(ChangeAvatarBox::create()); });
        BoxRegistry::add(GameView::BOX_SELECT_AVATAR,
                         [] { return static_cast<BoxViewBase*>(SelectAvatarBox::create()); });
        BoxRegistry::add(GameView::BOX_CHANGE_DRESS,
                         [] { return static_cast<BoxViewBase*>(ChangeDressBox::create()); });
        return true;
    }();
    (void)done;
}
