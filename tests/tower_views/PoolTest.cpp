/*
 * Checks the pool that lends sprites to the floor views, and the text, countdown and progress bar
 * drawn with them. A sprite given back waits under its kind or picture name and is handed out
 * again before a new one is made, so createdCount rises only when no free one fits. The widgets
 * take sprites when enabled and return them when disabled, but keep their values in between.
 */
#include "TowerViewsFixture.h"

#include "tower/views/BatchFloorWidgets.h"

namespace {

class PoolTest : public TowerViewsTest {
protected:
    void SetUp() override {
        TowerViewsTest::SetUp();
        pool = BuildingViewPool::getInstance();
        // Comes after the base set-up and before any sprite is taken; the exact counts in the
        // tests build on the two sprites made here.
        pool->init();
    }
    BuildingViewPool* pool = nullptr;
};

TEST_F(PoolTest, FloorSizeIsTheShaftPictureLessTheOverlap) {
    EXPECT_FLOAT_EQ(pool->getFloorSize().width, 180);
    EXPECT_FLOAT_EQ(pool->getFloorSize().height, 360);
    // The free lists start warm with one shaft and one bar of kind 1.
    EXPECT_EQ(pool->createdCount(), 2u);
}

TEST_F(PoolTest, GivenBackSpritesAreTakenAgainByKind) {
    engine::Sprite* bar = pool->getFloorBarImg(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent(), pool->getTopBatchNode());
    EXPECT_EQ(bar->z(), BuildingViewPool::LAYER_FLOOR_BAR);
    pool->disposeFloorBarImg(bar);
    // Given back, it waits hidden in its batch.
    EXPECT_EQ(bar->parent(), pool->getTopBatchNode());
    EXPECT_FALSE(bar->isVisible());
    // The bar waiting in the pool is of kind 1, so a request for kind 2 must not receive it.
    engine::Sprite* other = pool->getFloorBarImg(2);
    EXPECT_NE(other, bar);
    EXPECT_EQ(pool->getFloorBarImg(1), bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(pool->getDreamJobFlag(3), nullptr);
    pool->disposeDreamJobFlag(nullptr);
    // The two warm sprites and the new bar of kind 2. The bar of kind 1 came from the free list,
    // and the flag that was null added nothing.
    EXPECT_EQ(pool->createdCount(), 3u);
}

TEST_F(PoolTest, EqualGlyphsOfTwoTextsAreTwoSpritesAndBothGoBack) {
    // 49 is the character code of "1", the glyph both texts show.
    const std::string one = "floor_txt_floornum_49.png";
    engine::Retained<BatchFloorTxt> a =
        BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_FLOOR_NUM, BuildingViewPool::LAYER_FLOOR_NUM);
    engine::Retained<BatchFloorTxt> b =
        BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_FLOOR_NUM, BuildingViewPool::LAYER_FLOOR_NUM);
    a->setEnable(true);
    b->setEnable(true);
    a->setString("1");
    b->setString("1");
    ASSERT_EQ(a->getGlyphs().size(), 1u);
    ASSERT_EQ(b->getGlyphs().size(), 1u);
    EXPECT_NE(a->getGlyphs()[0], b->getGlyphs()[0]);
    EXPECT_EQ(a->getGlyphs()[0]->parent(), pool->getFloorNumBatchNode());
    a->setEnable(false);
    b->setEnable(false);
    // Both sprites carry the same picture name, so the free list has to hold duplicates; keeping
    // one per name would lose a sprite.
    EXPECT_EQ(pool->freeGlyphCount(one), 2u);
    // Taken again from the free list, no new sprite.
    const std::size_t made = pool->createdCount();
    a->setEnable(true);
    EXPECT_EQ(pool->createdCount(), made);
    EXPECT_EQ(pool->freeGlyphCount(one), 1u);
}

TEST_F(PoolTest, TextIsLaidOutFromItsAnchor) {
    engine::Retained<BatchFloorTxt> text =
        BatchFloorTxt::create(BatchFloorTxt::FONT_NAME_TIMER, BuildingViewPool::LAYER_TIMER);
    text->setString("12");
    text->setPos(100, 50);
    ASSERT_EQ(text->getGlyphs().size(), 2u);
    // Two glyphs, each 20 wide. Around x = 100 the text starts at 100 - 20 = 80 when centred, at
    // 100 - 40 = 60 when anchored right and at 100 when anchored left.
    EXPECT_FLOAT_EQ(text->getWidth(), 40);
    EXPECT_FLOAT_EQ(text->getGlyphs()[0]->position().x, 80);  // centred
    EXPECT_FLOAT_EQ(text->getGlyphs()[1]->position().x, 100);
    text->setAnchorPos(BatchFloorTxt::ANCHOR_RIGHT);
    EXPECT_FLOAT_EQ(text->getGlyphs()[0]->position().x, 60);
    text->setAnchorPos(BatchFloorTxt::ANCHOR_LEFT);
    EXPECT_FLOAT_EQ(text->getGlyphs()[0]->position().x, 100);
    EXPECT_FLOAT_EQ(text->getGlyphs()[0]->position().y, 50);
    text->setString("");
    EXPECT_TRUE(text->getGlyphs().empty());
}

TEST_F(PoolTest, CountdownDrawsOnlyChangedValues) {
    engine::Retained<BatchFloorTimerView> timer = BatchFloorTimerView::create();
    timer->setEnable(true);
    // Zero draws no glyphs at all, not "0s".
    timer->setVal(0);
    EXPECT_TRUE(timer->getText()->getGlyphs().empty());
    timer->setVal(90);
    EXPECT_EQ(timer->getText()->getString(), "1m30s");
    EXPECT_EQ(timer->getText()->getGlyphs().size(), 5u);
    // 7500 seconds: from an hour upwards the text gives hours and two-digit minutes and leaves the
    // seconds out.
    timer->setVal(2 * 3600 + 5 * 60);
    EXPECT_EQ(timer->getText()->getString(), "2h05m");
}

TEST_F(PoolTest, ProgressShowsTheLeftPartAndRestoresItsPlaceWhenShownAgain) {
    engine::Retained<BatchFloorProgress> bar = BatchFloorProgress::create(1);
    bar->setPositionX(500);
    bar->setPositionY(200);
    // Place and percent are set while the bar is disabled, when it holds no sprite; they must be
    // remembered and applied on enabling.
    bar->setPercent(25);
    EXPECT_EQ(bar->getBar(), nullptr);
    bar->setEnable(true);
    ASSERT_NE(bar->getBar(), nullptr);
    const float full = 232;
    // A quarter of 232 is 58. The left edge lies at 500 - 116 = 384 whatever the percentage, so
    // the bar shrinks from the right.
    EXPECT_FLOAT_EQ(bar->getBar()->rect().size.width, full * 0.25f);
    EXPECT_FLOAT_EQ(bar->getBar()->position().x, 500 - full / 2);
    EXPECT_FLOAT_EQ(bar->getBg()->position().y, 200);
    engine::Sprite* sprite = bar->getBar();
    bar->setEnable(false);
    EXPECT_EQ(bar->getBar(), nullptr);
    // Back in the pool with its whole picture.
    EXPECT_FLOAT_EQ(sprite->rect().size.width, full);
    bar->setEnable(true);
    EXPECT_FLOAT_EQ(bar->getBar()->rect().size.width, full * 0.25f);
    EXPECT_FLOAT_EQ(bar->getBar()->position().x, 500 - full / 2);
}

}  // namespace
