/*
 * Reads rewards, achievement conditions, achievement levels and guide steps from short JSON texts
 * and checks the resulting fields. For all but the guide steps it also compares what getJsonValue
 * writes. Those comparisons are made on whole strings, so member order and the defaults of unread
 * members are part of what is expected. Several inputs repeat a member name on purpose, to fix
 * whether the first value stays or the lists grow.
 */
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

// Takes ownership of v, which must come from new. The Document whose allocator built the value
// must still be alive here, because the value's members may lie in that allocator's memory.
std::string written(const rapidjson::Value* v) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    v->Accept(w);
    // The text is already in sb, so v is no longer needed.
    delete v;
    return sb.GetString();
}

TEST(RewardCfg, DecorationRewardReadsAndWritesItsMap) {
    RewardCfg r;
    readInto(r, R"({"type": 3, "count": 1, "cfgid": {"101": 1, "102": 1, "101": 9}})");
    // The repeated key 101 keeps its first value, 1, not 9. The extra parentheses stop the macro
    // from splitting its arguments at the commas.
    EXPECT_EQ(r.decorationMap(), (std::map<int, int>{{101, 1}, {102, 1}}));
    EXPECT_EQ(r.cfgid, 0);
    rapidjson::Document d;
    EXPECT_EQ(written(r.getJsonValue(d.GetAllocator())),
              R"({"type":3,"count":1,"param":[],"cfgid":{"101":1,"102":1}})");

    RewardCfg copy = r;
    // Were the map shared between copies, changing r could reach copy; its two entries must
    // survive.
    r.decorations.reset();
    EXPECT_EQ(copy.decorationMap().size(), 2u);  // each copy holds its own map
}

TEST(RewardCfg, IdForms) {
    // An id given as a string reads as 0, and so does 5000000000, which is beyond the 32-bit limit
    // of 2147483647. The output order is fixed: cfgid comes last even where the input has it
    // before count.
    struct Case {
        const char* json;
        int64_t cfgid;
        const char* out;
    } cases[] = {
        {R"({"type": 0, "cfgid": 2001, "count": 50})", 2001, R"({"type":0,"count":50,"param":[],"cfgid":2001})"},
        {R"({"type": 2, "cfgid": "10001"})", 0, R"({"type":2,"count":0,"param":[],"cfgid":0})"},
        {R"({"type": 4, "cfgid": 5000000000})", 0, R"({"type":4,"count":0,"param":[],"cfgid":0})"},
        // A decoration map under a resource type means nothing; the id stays an id.
        {R"({"type": 0, "cfgid": {"5": 1}})", 0, R"({"type":0,"count":0,"param":[],"cfgid":0})"},
        // Type 3 without a map writes an empty object.
        {R"({"type": 3, "cfgid": 7})", 7, R"({"type":3,"count":0,"param":[],"cfgid":{}})"},
    };
    for (const auto& c : cases) {
        RewardCfg r;
        readInto(r, c.json);
        EXPECT_EQ(r.cfgid, c.cfgid) << c.json;
        rapidjson::Document d;
        EXPECT_EQ(written(r.getJsonValue(d.GetAllocator())), c.out) << c.json;
    }
}

TEST(AchievementConditionCfg, ParamsAppendAsFloatsAndWriteBack) {
    AchievementConditionCfg c;
    // The second "param" adds to the first instead of replacing it. The integer 2 is stored as a
    // float and so written as 2.0; both numbers are exact in a float, which makes the equality
    // checks reliable.
    readInto(c, R"({"param": [1.5], "param": [2], "des": "Build %d floors", "type": 4, "condition": 10})");
    EXPECT_EQ(c.param, (std::vector<float>{1.5f, 2.0f}));
    rapidjson::Document d;
    EXPECT_EQ(
        written(c.getJsonValue(d.GetAllocator())),
        R"({"type":4,"conditiontype":0,"initValue":0,"des":"Build %d floors","condition":10,"npc":0,"param":[1.5,2.0]})");
}

TEST(AchievementCfg, DeepCopyOwnsEverythingAndRoundTrips) {
    // Made with new so that it can be deleted while the copy is still in use.
    auto* level = new AchievementCfg;
    readInto(*level, R"({"cfgid": 30001, "taskId": 300, "name": "Rush", "icon": "i", "title": 2, "unlock": 5,
        "reward": [{"type": 0, "cfgid": 2001, "count": 100}, {"type": 3, "cfgid": {"201": 1}}],
        "condition": [{"type": 1, "condition": 3, "param": [0.5, 2]}]})");
    level->group = 300;
    AchievementCfg other;
    // Points at a stack object, so deleting level must not delete next. The copy starts unlinked,
    // with next null.
    level->next = &other;
    AchievementCfg copy(*level);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.group, 300);
    ASSERT_EQ(copy.reward.size(), 2u);
    ASSERT_EQ(copy.condition.size(), 1u);
    // Different addresses show that the elements were cloned, not just the list of pointers.
    EXPECT_NE(copy.reward[0], level->reward[0]);
    EXPECT_NE(copy.condition[0], level->condition[0]);

    rapidjson::Document d;
    const std::string before = written(level->getJsonValue(d.GetAllocator()));
    delete level;
    // Reads through the copy after the original is gone; a shared reward would be freed memory by
    // now.
    EXPECT_EQ(copy.reward[1]->decorationMap().count(201), 1u);

    AchievementCfg back;
    readInto(back, before);
    rapidjson::Document d2;
    // Record to text to record to text must end in the same string, so whatever is written can
    // also be read.
    EXPECT_EQ(written(back.getJsonValue(d2.GetAllocator())), before);
    EXPECT_EQ(back.taskId, 0);  // the task id is not written

    AchievementCfg assigned;
    assigned = copy;
    AchievementCfg& same = assigned;
    // An assignment that emptied its own lists before copying would leave 0 rewards here instead
    // of 2.
    assigned = same;  // assigning a level to itself keeps its lists
    EXPECT_EQ(assigned.reward.size(), 2u);
}

TEST(AchievementCfg, ListsAppend) {
    AchievementCfg a;
    // One element from each of the two lists makes 2. An empty condition object still counts as an
    // element.
    readInto(a, R"({"reward": [{"count": 1}], "reward": [{"count": 2}], "condition": [{}], "condition": [{}]})");
    EXPECT_EQ(a.reward.size(), 2u);
    EXPECT_EQ(a.condition.size(), 2u);
}

TEST(GuideStepCfg, DefaultsFlagsWidgetsAndConditions) {
    GuideStepCfg s;
    readInto(s, R"({})");
    EXPECT_EQ(s.cfgId, 1);
    EXPECT_EQ(s.index, 1);
    // Only a JSON true sets the flag; the number 1 leaves it false.
    struct Case {
        const char* json;
        bool force;
    } cases[] = {
        {R"({"force": 1})", false},
        {R"({"force": true})", true},
        {R"({"force": false})", false},
    };
    for (const auto& c : cases) {
        GuideStepCfg g;
        readInto(g, c.json);
        EXPECT_EQ(g.force, c.force) << c.json;
    }
    GuideStepCfg g;
    // Repeated condition objects merge, but a repeated key keeps its first value: "1" stays 3 and
    // "2": 5 is added. Widgets follow the same rule, so "late" is dropped, and the widget's key
    // becomes its id.
    readInto(g, R"({"condition": {"1": 3, "1": 4}, "condition": {"2": 5}, "modal": true, "stoptimer": true,
        "widget": {"0": {"widgetname": "btn_a", "widgettype": 1}, "0": {"widgetname": "late"}, "1": {"widgetname": "btn_b"}},
        "movefloor": -100, "next_step": 99, "text": "Tap here"})");
    EXPECT_EQ(g.condition, (std::map<int, int>{{1, 3}, {2, 5}}));
    EXPECT_TRUE(g.modal);
    EXPECT_TRUE(g.stoptimer);
    ASSERT_EQ(g.widget.size(), 2u);
    EXPECT_EQ(g.widget.at(0)->widgetname, "btn_a");
    EXPECT_EQ(g.widget.at(1)->id, 1);
    EXPECT_EQ(g.movefloor, -100);
    // Reading next_step does not link the step; the pointer stays null.
    EXPECT_EQ(g.next, nullptr);
}

}  // namespace
