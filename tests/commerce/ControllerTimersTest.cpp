#include <functional>

#include "CommerceFixture.h"
#include "player/SaveController.h"

namespace {

constexpr int kDiamonds = ResourceId_Diamond;

// A load (the start-up's, a visit's, going home) stops the timers of the models it replaces; a
// controller's own timer runs on, and does what it waits for on the models loaded since.
class ControllerTimersTest : public CommerceFixture {
protected:
    void TearDown() override {
        Models::isVisiting = false;
        CommerceFixture::TearDown();
    }
    // The own tower loaded again, as at start-up or on the way home.
    static void loadOwnTower() {
        Models::isVisiting = false;
        auto doc = Models::getSaveDoc();
        SaveController save;
        ASSERT_TRUE(save.loadModels(*doc, 0));
    }
    long diamonds() const { return user().getResourceCount(kDiamonds); }
};

TEST_F(ControllerTimersTest, AControllersOwnTimerRunsOnAcrossALoad) {
    struct Case {
        const char* name;
        // Starts the controller's timer; gives what is checked once it has run.
        std::function<std::function<void()>()> start;
    };
    const Case cases[] =
        {
            {"the daily reward offered a second after the start-up's controllers",
             [this] {
        growTo(6);  // where the daily reward starts
        EXPECT_TRUE(user().hasDailyReward());
        Controllers::user->init([](int) {});
        return std::function<void()>([this] { EXPECT_NE(standIn(GameView::BOX_DAILY_REWARD), nullptr); });
             }},
            {"a purchase paid during a visit, granted once the own tower is back",
             [this] {
        Controllers::mall->init([](int) {});
        pay->becomeReady();
        Controllers::mall->clickDiamond(nullptr, 1);
        const PayInfo order = pay->orders.back();
        const long before = diamonds();
        Models::isVisiting = true;
        pay->finish(true, order.tradeId, order.productId);
        EXPECT_EQ(Controllers::mall->getDeferredCount(), 1u);
        return std::function<void()>([this, before] {
            EXPECT_EQ(diamonds(), before + 60);
            EXPECT_EQ(Controllers::mall->getDeferredCount(), 0u);
        });
             }},
               };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> check = c.start();
        loadOwnTower();
        gamedata::runSeconds(2);
        check();
    }
}

}  // namespace
