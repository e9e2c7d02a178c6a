/*
 * Checks what worn decorations do for the tower: first the flags and skins on the profile itself,
 * then the elevator reward and the decorating time that depend on the summed bonus. A test picks a
 * decoration from the shared configuration tables by its effect, collects and wears it, and for
 * the worked examples shifts its number until the profile's total is exactly 10. The tables are
 * shared between cases, so a changed number has to be put back, either through the list run at
 * teardown or by hand at the end of the test.
 */
#include <cmath>
#include <functional>

#include "TowerControllerFixture.h"
#include "engine/Random.h"
#include "player/ItemsInfo.h"
#include "player/PlayerStatus.h"

using gamedata::PostLog;

namespace {

// The player's avatar with a collection, and what its worn decorations give the tower.
class ProfileBonusTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        TowerControllerFixture::SetUp();
        user().setProfile("Ada", Configures::system->userInitResidentIds.begin()->second.front());
        profile = user().getProfile();
        ASSERT_NE(profile, nullptr);
    }
    void TearDown() override {
        // Undone newest first: a value changed twice, say from 5 to 7 to 9, goes back to 7 and
        // then to 5.
        for (auto it = restores.rbegin(); it != restores.rend(); ++it) (*it)();
        engine::Random::install(nullptr);
        TowerControllerFixture::TearDown();
    }
    // Sets a shared table value for this case only.
    template <class T>
    void keepFor(T& value, T changed) {
        // The lambda refers to the value itself but holds a copy of its old content, taken before
        // the assignment below. The value must still exist at teardown, which a local variable of
        // the test would not.
        restores.push_back([&value, kept = value] { value = kept; });
        value = changed;
    }
    // Type 0 accepts every slot. The result is null when no entry has this effect with a positive
    // number, so callers assert it before use.
    static DecorateCfg* decoration(int effect, int type = 0) {
        for (auto& [id, d] : *Configures::decorates) {
            if (d->effect == effect && d->num > 0 && (type == 0 || d->type == type)) return d;
        }
        return nullptr;
    }
    // Collects the decoration as new and wears it alone in its slot, beside what is worn.
    void wear(DecorateCfg* d) {
        profile->addDecorate(d, true);
        // This is a copy of the worn map: the profile sees the change through updateDecoration,
        // and other slots keep their decorations.
        auto worn = profile->getDecorations();
        worn[d->type] = d;
        profile->updateDecoration(worn);
    }

    ProfileInfo* profile = nullptr;
    std::vector<std::function<void()>> restores;
};

}  // namespace

TEST_F(ProfileBonusTest, WearingClearsTheNewFlagsOfExactlyTheWornSet) {
    DecorateCfg* worn = decoration(2, 1);
    DecorateCfg* kept = decoration(5, 4);
    ASSERT_TRUE(worn && kept);
    profile->addDecorate(kept, true);
    PostLog<ResidentStatus> dressed({0});
    // Cleared late, so that the flag checked at the end can come from wear() alone and not from
    // the setup above.
    ModelBaseInfo::_bDirty = false;
    wear(worn);
    EXPECT_FALSE(profile->getCollected().at(worn->id)->isNew);
    EXPECT_TRUE(profile->getCollected().at(kept->id)->isNew);
    EXPECT_EQ(dressed.count(0), 1);
    EXPECT_EQ(dressed.entries[0].sender, profile);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
}

TEST_F(ProfileBonusTest, TakingADecorationOffKeepsItsSkinsAndItsBonusGoes) {
    DecorateCfg* d = decoration(5, 5);
    ASSERT_NE(d, nullptr);
    wear(d);
    // A copy, because it is compared with the profile's bones again after the decoration is taken
    // off.
    const std::vector<int> dressedBones = profile->getBones();
    for (auto& [bone, skin] : d->dress) EXPECT_EQ(dressedBones.at(static_cast<std::size_t>(bone)), skin);
    // Comparing with the static overload for the same set keeps the check independent of the
    // numbers in the table.
    EXPECT_EQ(profile->getDecorationAddition(ProfileAdditionType_Elevator),
              ProfileInfo::getDecorationAddition(profile->getDecorations()).at(ProfileAdditionType_Elevator));
    auto worn = profile->getDecorations();
    worn.erase(d->type);
    profile->updateDecoration(worn);
    EXPECT_EQ(profile->getBones(), dressedBones);
    EXPECT_EQ(profile->getDecorationAddition(ProfileAdditionType_Elevator),
              ProfileInfo::getDecorationAddition(worn).at(ProfileAdditionType_Elevator));
}

TEST_F(ProfileBonusTest, ElevatorBonusRaisesTheGoldVisitorsReward) {
    growTo(Configures::system->elevatorTaskUnlock);
    ShopInfo* shop = makeShop();
    shop->hireWorker(hire(), ShopWorkerPostion_Seller);
    DecorateCfg* d = decoration(5);
    ASSERT_NE(d, nullptr);
    wear(d);
    ASSERT_GT(profile->getDecorationAddition(ProfileAdditionType_Elevator), 0);
    // The worked example: e_gold 1.5, a 20-floor tower and a bonus of 10: ceil(1.5 x 22) = 33 gold.
    const int savedNum = d->num;
    // Shifts the number by what the total lacks: with a total of 4, it grows by 6. Other worn
    // decorations may count too, which is why it is not simply set to 10.
    d->num += 10 - profile->getDecorationAddition(ProfileAdditionType_Elevator);
    ASSERT_EQ(profile->getDecorationAddition(ProfileAdditionType_Elevator), 10);
    growTo(20);
    ASSERT_EQ(Models::building->getFloorCount(), 20);
    BuildingCfg* stage = Models::building->getStage();
    const float savedGold = stage->e_gold;
    stage->e_gold = 1.5f;
    ElevatorInfo* car = Models::building->getElevator();
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<std::int64_t>{10, 100, 0}));
    ASSERT_TRUE(car->startTask(nullptr));
    EXPECT_EQ(car->getRewardId(), ResourceId_Gold);
    // 20 floors raised by 10 percent count as 22, and 22 x 1.5 = 33; without the bonus the reward
    // would be 30.
    EXPECT_EQ(car->getRewardCount(), 33);
    stage->e_gold = savedGold;
    d->num = savedNum;
}

TEST_F(ProfileBonusTest, DecorationBonusShortensTheDecoration) {
    RoughInfo* rough = firstFloor<RoughInfo>();
    BuildableFloorInfo* house = design(0);
    BuildingCfg* stage = Models::building->getStage();
    DecorateCfg* d = decoration(3);
    ASSERT_NE(d, nullptr);
    wear(d);
    // The worked example: "time" 3600 and a decoration bonus of 10, no item: 3240 seconds.
    keepFor(d->num, d->num + 10 - profile->getDecorationAddition(ProfileAdditionType_Decoration));
    ASSERT_EQ(profile->getDecorationAddition(ProfileAdditionType_Decoration), 10);
    keepFor(stage->time, int64_t{3600});
    // An item bonus must be absent, or the time below would not show the decoration's share alone.
    ASSERT_EQ(Models::items->getAddition(ItemAdditionType_Decoration), 0);
    DecoratingFloorInfo* floor = Models::building->decorateRough(rough, house);
    // 3600 less 10 percent: 3600 - 360 = 3240.
    EXPECT_EQ(floor->getDecorateLeftTime(), 3240);
}
