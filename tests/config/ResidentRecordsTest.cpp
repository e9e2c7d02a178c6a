/*
 * Reads resident, hiring, talk and name records from JSON and checks the fields. Much of it is
 * about repeated members, whose rule differs by record: a resident's decoration list is replaced,
 * probabilities and name parts are appended, and the first talk list of a situation stays.
 */
#include <gtest/gtest.h>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

TEST(ResidentCfg, DefaultsAndDrawableFlag) {
    // Any nonzero number sets the flag, -1 included; a missing member leaves it false.
    struct Case {
        const char* json;
        bool random;
    } cases[] = {
        {R"({"random": 5})", true},
        {R"({"random": 0})", false},
        {R"({"random": -1})", true},
        {R"({})", false},
    };
    for (const auto& c : cases) {
        ResidentCfg r;
        readInto(r, c.json);
        EXPECT_EQ(r.random, c.random) << c.json;
        EXPECT_EQ(r.sex, 1);
        EXPECT_EQ(r.dream_industry, 1);
        EXPECT_EQ(r.level, 1);
    }
    ResidentCfg r;
    // The second list replaces the first, leaving only 3.
    readInto(r, R"({"decoration": [1, 2], "decoration": [3]})");
    EXPECT_EQ(r.decoration, (std::vector<int>{3}));
}

TEST(FasciaResidentCfg, CostOnlyFromTheTop) {
    FasciaResidentCfg inside;
    // id and level are read from "detail" and cost from the top level. Each is ignored in the
    // other place, so below the top-level id 3 leaves id at 0.
    readInto(inside, R"({"detail": {"id": 10099, "cost": 50, "level": 4}})");
    EXPECT_EQ(inside.cost, 0);
    EXPECT_EQ(inside.id, 10099);
    EXPECT_EQ(inside.level, 4);
    FasciaResidentCfg top;
    readInto(top, R"({"cost": 50, "id": 3})");
    EXPECT_EQ(top.cost, 50);
    EXPECT_EQ(top.id, 0);
}

TEST(EmployCfg, ProbabilityAppends) {
    EmployCfg e;
    readInto(e, R"({"probability": [600, 300], "probability": [100]})");
    EXPECT_EQ(e.probability, (std::vector<int>{600, 300, 100}));
    // The text names no cost type, so this is the default.
    EXPECT_EQ(e.cost_type, ResourceId_Gold);
}

TEST(ResidentTalkCfg, FirstListOfASituationStaysAndPairsAreChecked) {
    ResidentTalkCfg t;
    // "happy" is stored under type 3 and "find_wrong" under type 10. The second "happy" list is
    // dropped whole, so "c" never appears.
    readInto(t, R"({"happy": [{"type": 1, "des": "a"}, {"des": "b"}], "happy": [{"des": "c"}],
                    "find_wrong": [{"des": "w"}], "randomTime": [30], "randomWindow": [20, 40],
                    "find_show": 3, "find_hide": 2})");
    ASSERT_EQ(t.talks.count(ResidentTalkType(3)), 1u);
    const auto& happy = *t.talks.at(ResidentTalkType(3));
    ASSERT_EQ(happy.size(), 2u);
    EXPECT_EQ(happy[0]->des, "a");
    EXPECT_EQ(happy[0]->type, 1);
    EXPECT_EQ(t.talks.at(ResidentTalkType(10))->front()->des, "w");
    EXPECT_EQ(t.randomTime[0], 30);
    EXPECT_EQ(t.randomTime[1], 0);  // a missing element reads 0
    EXPECT_EQ(t.randomWindow[1], 40);
    EXPECT_EQ(t.find_show, 3);
}

TEST(UserNamesCfg, PartsAppend) {
    UserNamesCfg n;
    readInto(n, R"({"firstname": ["A"], "firstname": ["B"], "secondname": ["x", 5]})");
    EXPECT_EQ(n.firstname, (std::vector<std::string>{"A", "B"}));
    // The number 5 is not text, yet it keeps its place in the list as an empty string.
    EXPECT_EQ(n.secondname, (std::vector<std::string>{"x", ""}));
}

}  // namespace
