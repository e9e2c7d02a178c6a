/*
 * Runs ControllerBase against the in-process Java peer: readiness comes back through the init
 * callback, and an event leaves as one synchronous JSON message which the peer records.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include <functional>

#include "framework/ControllerBase.h"
#include "framework/GameView.h"

namespace {

using Kind = engine::InProcessJavaPeer::Kind;

class ControllerBaseTest : public ViewsTest {};

TEST_F(ControllerBaseTest, InitReportsReadyBeforeReturningAndNeedsACallBack) {
    ControllerBase base;
    std::vector<int> codes;
    base.init([&](int code) { codes.push_back(code); });
    EXPECT_THAT(codes, testing::ElementsAre(0));
    // Calling an empty std::function throws, so this pins down that init calls back without
    // testing for null first.
    EXPECT_THROW(base.init(nullptr), std::bad_function_call);
    EXPECT_EQ(base.getGameView(), GameView::getInstance());
}

TEST_F(ControllerBaseTest, AddEventSendsOneStatisticsMessage) {
    ControllerBase base;
    base.addEvent("10404", 1, 2, 3, 4);
    auto sent = java->texts(Kind::Sync);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0],
        R"({"eventName":"stats.event","state":0, "data":{"eventId":"10404","data":{"action":"1","arg":"2","arg2":"3","arg3":"4"}}, "invokeId":-1})");
    // records() still holds the event sent above, so the expected count is one, not zero.
    base.addLog(1);
    base.addDefaultLog();
    EXPECT_EQ(java->records().size(), 1u) << "the log helpers send nothing";
}

}  // namespace
