/*
 * Checks the pit's view against the mining model: where the shaft tiles and depth marks sit, how
 * the pit scrolls when rows are cleared, and which touches make a miner dig. Each test puts the
 * model into auto or manual scooping first and then calls showPit. After that it acts through a
 * posted notification or a touch, lets time pass with seconds(), or reads node positions and miner
 * states directly. The helpers pick nodes out of the scroll container in child order, which the
 * shaft and gauge checks rely on to run from top to bottom.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Label.h"
#include "tests/mining_views/MiningViewsFixture.h"

namespace {

// Looks at direct children alone and finds the picture by searching the sprite's JSON dump for its
// path. Sprites of zero width are left out.
std::vector<engine::Sprite*> spritesOf(engine::Node* container, const std::string& image) {
    std::vector<engine::Sprite*> out;
    for (engine::Node* child : container->children())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child);
            sprite && sprite->contentSize().width > 0 &&
            engine::test::dumpJson(sprite).find(image) != std::string::npos)
            out.push_back(sprite);
    return out;
}

// The user pointer holds the depth number itself, cast to a pointer, so it must not be
// dereferenced.
long markNumber(engine::Node* mark) { return static_cast<long>(reinterpret_cast<std::intptr_t>(mark->userPointer())); }

std::vector<engine::Node*> marks(engine::Node* container) {
    std::vector<engine::Node*> out;
    for (engine::Node* child : container->children())
        if (child->z() == 1) out.push_back(child);
    return out;
}

}  // namespace

TEST_F(MiningViewsTest, PitShaftAndGaugeCoverTheScreenAndMarkEveryFiveRows) {
    mining->startAutoScoop();
    ASSERT_EQ(mining->getDeep(), 19);
    ASSERT_EQ(mining->getMineralMatrix().size(), 6u);
    showPit();
    const float track = MiningView::getTrackSize().width;
    const float tunnel = MiningView::getTunnelSize().height;
    EXPECT_EQ(pit->getScrollContainer()->z(), MiningView::kScrollZ);
    EXPECT_EQ(pit->getMineralLayer()->z(), MiningView::kMineralZ);
    EXPECT_EQ(pit->getMinerLayer()->z(), MiningView::kMinerZ);
    EXPECT_FLOAT_EQ(pit->getMineralLayer()->position().x, track);
    EXPECT_FLOAT_EQ(pit->getMinerLayer()->position().x, track);

    // Tunnel tiles from the top edge down to more than one tile below the bottom, without gaps.
    auto tunnels = spritesOf(pit->getScrollContainer(), "mine/tunnel.png");
    // Both front() and back() need a tile to exist, and the spacing loop needs at least one pair
    // to compare.
    ASSERT_GE(tunnels.size(), 2u);
    EXPECT_FLOAT_EQ(tunnels.front()->position().y, 1920);
    for (std::size_t i = 1; i < tunnels.size(); ++i)
        EXPECT_FLOAT_EQ(tunnels[i]->position().y, tunnels[i - 1]->position().y - tunnel);
    EXPECT_LT(tunnels.back()->toWorld({0, 0}).y, -tunnel);
    EXPECT_EQ(pit->getLastTunnel(), tunnels.back());
    EXPECT_EQ(spritesOf(pit->getScrollContainer(), "mine/track.png").size(), tunnels.size());

    // Depth 19 plus 6 rows: 25 at the field's bottom edge; the top mark shows 15, 10 rows higher.
    auto gauge = marks(pit->getScrollContainer());
    ASSERT_GE(gauge.size(), 3u);
    EXPECT_EQ(markNumber(gauge.front()), 15);
    EXPECT_FLOAT_EQ(gauge.front()->position().y, 10 * cell.height);
    for (std::size_t i = 1; i < gauge.size(); ++i) {
        EXPECT_EQ(markNumber(gauge[i]), markNumber(gauge[i - 1]) + 5);
        EXPECT_FLOAT_EQ(gauge[i]->position().y, gauge[i - 1]->position().y - 5 * cell.height);
    }
    // Mark n sits at (25 - n) * cell.height: 15 at 10 cells, 20 at 5, 25 at 0 and 30 at -5. A last
    // mark below -5 cells is therefore 35 or deeper.
    EXPECT_LT(gauge.back()->position().y, -5 * cell.height);
    auto* label = dynamic_cast<engine::Label*>(gauge.front()->children().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "15");
}

TEST_F(MiningViewsTest, ClearedRowsScrollThePitOnceAndOnlyTheOnScreenShaftStays) {
    caught(5001);
    mining->startAutoScoop();
    showPit();
    // Kept for comparing addresses: the same pointer means the layer was left alone, a different
    // one that the scroll built a new layer.
    MineralBatchView* before = pit->getMineralLayer();
    engine::Node* container = pit->getScrollContainer();
    const std::size_t children = container->childCount();

    // Code 2 reaches the pit's observer and changes nothing.
    std::vector<MinerInfo*> working = mining->getWorkingMiners();
    NotificationManager::getInstance()
        ->getImpl(MiningStatus_SlotAdded)
        ->post(MiningStatus_SlotAdded, mining, {.miners = &working});
    EXPECT_EQ(pit->getMineralLayer(), before);
    EXPECT_EQ(container->childCount(), children);
    EXPECT_TRUE(engine::runningActions(container).empty());

    // A search that starts posts no mineral.
    miningtest::DataLog<MinerStatus, bool> searches(MinerStatus_Search,
                                                    [](MineralInfo* const& found) { return found == nullptr; });
    auto starts = [&searches] { return std::count(searches.values.begin(), searches.values.end(), true); };
    // The miners are idle while the pit scrolls; the end of the scroll sends them searching.
    for (MinerInfo* m : mining->getWorkingMiners()) m->setIdel();
    // Cleared after the miners are set idle, so that counting starts just before the scroll.
    searches.values.clear();
    const int working1 = static_cast<int>(mining->getWorkingMiners().size());
    ASSERT_GE(working1, 1);

    int rows = 2;
    NotificationManager::getInstance()
        ->getImpl(MiningStatus_RowsGenerated)
        ->post(MiningStatus_RowsGenerated, mining, {.value = rows});
    const float d = 2 * cell.height;
    MineralBatchView* after = pit->getMineralLayer();
    ASSERT_NE(after, before);
    EXPECT_FLOAT_EQ(after->position().y, -d);
    // The scroll runs at 500 units a second, so cells 100 high would give d = 200 and t = 0.4. The
    // checks look 0.05 s before that end and 0.05 s after it.
    const double t = d / 500.0;
    seconds(t - 0.05);
    EXPECT_EQ(starts(), 0) << "the scroll ended early";
    seconds(0.1);
    EXPECT_FLOAT_EQ(after->position().y, 0);
    EXPECT_FLOAT_EQ(pit->getMinerLayer()->position().y, 0);
    EXPECT_EQ(starts(), working1) << "one resume after the delay";
    // A further second shows that the miners are not sent searching a second time.
    seconds(1);
    EXPECT_EQ(starts(), working1);

    // Many scrolls: what left the top of the screen is gone, the shaft still reaches below.
    for (int i = 0; i < 12; ++i) {
        NotificationManager::getInstance()
            ->getImpl(MiningStatus_RowsGenerated)
            ->post(MiningStatus_RowsGenerated, mining, {.value = rows});
        // Waits a little longer than one scroll, so each scroll has ended before the next rows are
        // posted.
        seconds(t + 0.05);
    }
    for (engine::Node* child : container->children()) EXPECT_LT(child->toWorld({0, 0}).y, 1920);
    // The slack is a fixed 8 nodes for all 12 scrolls, so nodes piling up with each scroll would
    // break it.
    EXPECT_LT(container->childCount(), children + 8);
}

TEST_F(MiningViewsTest, EveryTouchOnThePitIsATunnelTapAlsoOnAMiner) {
    mining->prepareForManualScoop();
    mining->startManualScoop();
    showPit();
    MinerInfo* own = mining->getWorkingMiners().front();
    seconds(0.2);
    ASSERT_EQ(own->getWorkState(), MinerWorkState_Ready) << "flashed onto its mineral";
    MinerView* view = minerView(own);
    ASSERT_NE(view, nullptr);
    // On the miner's figure: the miner does not claim it, the pit digs.
    press(view->childByTag(MinerView::kTouchAreaTag));
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Scooping);
    // Long enough for the dig to finish. The next tap proves something only if the miner is back
    // in Ready.
    seconds(0.3);
    ASSERT_EQ(own->getWorkState(), MinerWorkState_Ready);
    // Far from any miner.
    engine::Input::tap(40, 40);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Scooping);
}
