/*
 * Runs the game's registration and then asks each listed port whether an implementation has been
 * installed, and each controller slot whether it has a factory. The checks do not depend on one
 * another, and as EXPECT does not end the test, one run reports all the gaps. The ports are listed
 * by hand, so a new port is covered only once it has its own line here; the controller slots are
 * covered by a loop.
 */
#include <gtest/gtest.h>

#include "commerce/PayLog.h"
#include "framework/AdsService.h"
#include "framework/Controllers.h"
#include "framework/GameLifecycle.h"
#include "framework/MainUiItems.h"
#include "framework/Tutorial.h"
#include "mining/MiningServices.h"
#include "mining/views/MiningSlots.h"
#include "player/MainUiActions.h"
#include "player/PlayerCommerce.h"
#include "player/PlayerProgress.h"
#include "player/PlayerSocial.h"
#include "player/views/FriendCount.h"
#include "player/views/MainUiOffers.h"
#include "player/views/MainUiTasks.h"
#include "player/views/avatar/AvatarChoices.h"
#include "progress/TaskRewardAnimation.h"
#include "progress/TutorialMining.h"
#include "residents/boxes/HiringStamina.h"
#include "social/GameRegistry.h"
#include "tower/MallDesigns.h"
#include "tower/NoviceGift.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"
#include "tower/ResidentStaffing.h"
#include "tower/TowerEvents.h"
#include "tower/TowerMainUi.h"
#include "tower/TowerPit.h"
#include "tower/TowerSession.h"
#include "tower/views/FriendFloorTaps.h"
#include "tower/views/MainUiDrops.h"
#include "tower/views/PlayerWatch.h"
#include "tower/views/TowerFigures.h"

// A port left to its null implementation is a subsystem that silently does nothing: after the
// game's registration every one has its real implementation.
TEST(PortsInstalledTest, EveryPortIsInstalledAfterTheGameRegisters) {
    // Has to come first, since the checks below read the state that registration leaves behind.
    registerGame();
    EXPECT_TRUE(MiningSlotsPort::installed());
    EXPECT_TRUE(TaskRewardAnimationPort::installed());
    EXPECT_TRUE(FriendCountPort::installed());
    EXPECT_TRUE(TowerFiguresPort::installed());
    EXPECT_TRUE(PlayerWatchPort::installed());
    EXPECT_TRUE(MainUiDropsPort::installed());
    EXPECT_TRUE(FriendFloorTapsPort::installed());
    EXPECT_TRUE(TutorialMiningPort::installed());
    EXPECT_TRUE(PlayerAccountPort::installed());
    EXPECT_TRUE(MallDesignsPort::installed());
    EXPECT_TRUE(ResidentRegisterPort::installed());
    EXPECT_TRUE(TowerEventsPort::installed());
    EXPECT_TRUE(TowerMainUiPort::installed());
    EXPECT_TRUE(HiringStaminaPort::installed());
    EXPECT_TRUE(MiningServicesPort::installed());
    EXPECT_TRUE(TutorialPort::installed());
    EXPECT_TRUE(MainUiItemsPort::installed());
    EXPECT_TRUE(GameLifecyclePort::installed());
    EXPECT_TRUE(PayLogPort::installed());
    // The loop runs up to Controllers::COUNT, so a slot added before COUNT in the enumeration is
    // checked without a change here. The factory is only tested for being set and is not called.
    // The slot's name is added to the message because a failure would otherwise show just the same
    // expression for each index.
    for (int slot = 0; slot < Controllers::COUNT; ++slot)
        EXPECT_TRUE(Controllers::factories()[slot]) << Controllers::slotName(static_cast<Controllers::Slot>(slot));
    EXPECT_TRUE(PlayerSocialPort::installed());
    EXPECT_TRUE(AdsServicePort::installed());
    EXPECT_TRUE(PlayerCommercePort::installed());
    EXPECT_TRUE(PlayerProgressPort::installed());
    EXPECT_TRUE(MainUiActionsPort::installed());
    EXPECT_TRUE(AvatarChoicesPort::installed());
    EXPECT_TRUE(MainUiOffersPort::installed());
    EXPECT_TRUE(MainUiTasksPort::installed());
    EXPECT_TRUE(TowerPitPort::installed());
    EXPECT_TRUE(TowerSessionPort::installed());
    EXPECT_TRUE(NoviceGiftPort::installed());
    EXPECT_TRUE(ResidentStaffingPort::installed());
}
