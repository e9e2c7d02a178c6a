/*
 * Feeds small JSON texts to configuration records through readInto() and checks the fields they
 * end up with. A good part of the texts repeat a key, since the records differ in what a second
 * occurrence does: it may append to the first, replace it or be ignored. The records stand alone
 * and no table is loaded; the one piece of global state touched is the text table at
 * Configures::infos, which the price-form test swaps and puts back.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

TEST(IAPPointCfg, PriceTextAndCurrency) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {R"({"cost": 6})",
         "\xEF\xBF\xA5"
         "6.00"},
        {R"({"cost": 0.99})",
         "\xEF\xBF\xA5"
         "0.99"},
        {R"({"cost": 30.5})",
         "\xEF\xBF\xA5"
         "30.50"},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        IAPPointCfg p;
        readInto(p, c.json);
        EXPECT_EQ(p.priceText, c.text) << c.json;
        // The currency is set even by "{}", where no cost is given and the price text stays empty.
        EXPECT_EQ(p.currency, "CNY");
    }
    IAPPointCfg p;
    // The first list has two entries and the second has one: appending would give three, keeping
    // the first would give two.
    readInto(p, R"({"reward": [{"count": 1}, {"count": 2}], "reward": [{"count": 60}], "code": "2"})");
    ASSERT_EQ(p.reward.size(), 1u);  // the reward list is replaced
    EXPECT_EQ(p.reward[0]->count, 60);
}

// Each language's text table gives its own price form; a form that is not one "%.2f" among literal
// characters is never handed to printf and the full-width yen form stands.
TEST(IAPPointCfg, PriceTextTakesTheLanguagesFormFromTheTextTable) {
    // The map lives on this test's stack, so the global pointer must be put back before the test
    // returns. The checks in the loop are EXPECTs, which carry on after a failure and so still
    // reach the restoring line.
    auto* saved = Configures::infos;
    std::map<InfoKey, std::string> texts;
    Configures::infos = &texts;
    struct Case {
        const char* form;
        const char* text;
    } cases[] = {
        {"CN\xC2\xA5%.2f",
         "CN\xC2\xA5"
         "6.00"},
        {"\xEF\xBF\xA5%.2f",
         "\xEF\xBF\xA5"
         "6.00"},
        {"%.2f yuan", "6.00 yuan"},
        {"%s%.2f",
         "\xEF\xBF\xA5"
         "6.00"},
        {"%.2f%n",
         "\xEF\xBF\xA5"
         "6.00"},
        {"price",
         "\xEF\xBF\xA5"
         "6.00"},
    };
    for (const auto& c : cases) {
        // The form has to be in the table before the record is read, because the price text is
        // built during that read.
        texts[InfoKey(kTextPriceForm)] = c.form;
        IAPPointCfg p;
        readInto(p, R"({"cost": 6})");
        EXPECT_EQ(p.priceText, c.text) << c.form;
        EXPECT_EQ(configuredPriceText(6), c.text) << c.form;
    }
    Configures::infos = saved;
}

// A JSON null leaves the record at its defaults. On a repeated key the maps keep the first value
// (diamond 1 stays id 1, addition 1 stays 100), while the single novice record takes the last, id
// 6.
TEST(IAPCfg, NullKeepsDefaultsAndMapsKeepFirst) {
    IAPCfg none;
    rapidjson::Value null;
    none.initWithJson(null);
    EXPECT_TRUE(none.diamond.empty());
    EXPECT_TRUE(none.free.empty());
    EXPECT_EQ(none.novice, nullptr);
    EXPECT_TRUE(none.addition.empty());

    IAPCfg c;
    readInto(c, R"({"diamond": {"1": {"id": 1, "cost": 6}, "1": {"id": 9}}, "novice": {"id": 5}, "novice": {"id": 6},
                    "addition": {"1": 100, "1": 5}, "free": {"7": {"code": "3", "interval": 600}}})");
    EXPECT_EQ(c.diamond.at(1)->id, 1);
    EXPECT_EQ(c.novice->id, 6);
    EXPECT_EQ(c.addition.at(1), 100);
    EXPECT_EQ(c.free.at(7)->interval, 600);
}

TEST(SlotsCfg, CostListShiftedAndColumnsAppend) {
    SlotsCfg s;
    readInto(s, R"({"cost_d": [5], "cost_d": [10, 20], "list": 3, "timespan": 0.2,
        "column": {"maxpseed": [10, 12], "duration": [1.5, 2]}, "column": {"maxpseed": [14]},
        "must": [{"cfgid": 2001, "count": {"3": 50, "3": 1}}], "rand": [{"cfgid": 3001}, {"cfgid": 4001}]})");
    // A cost list starts with an added 0, so index 1 holds the first listed cost. The second list
    // replaces [5]; the columns below append instead, [10, 12] and [14] giving three values.
    EXPECT_EQ(s.cost_d, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(s.maxpseed, (std::vector<int>{10, 12, 14}));
    EXPECT_EQ(s.duration, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(s.must[0]->count.at(3), 50);
    EXPECT_EQ(s.rand.size(), 2u);
    EXPECT_FLOAT_EQ(s.timespan, 0.2f);
}

TEST(SmallCommerceRecords, Defaults) {
    ItemCfg i;
    readInto(i, R"({"id": 1})");
    EXPECT_EQ(i.effect, 3);
    struct Case {
        const char* json;
        bool upload;
    } cases[] = {
        {R"({"uploadData": 0})", false},
        {R"({"uploadData": 2})", true},
        {R"({"uploadData": -1})", false},
    };
    // The number becomes a flag that is true for 2 and false for both 0 and -1, so a plain
    // non-zero test would be wrong.
    for (const auto& c : cases) {
        AdsPointCfg a;
        readInto(a, c.json);
        EXPECT_EQ(a.uploadData, c.upload) << c.json;
    }
    PropCfg p;
    readInto(p, R"({"income": [1, 2], "income": [3], "upgarde": [4]})");
    EXPECT_EQ(p.income, (std::vector<int>{1, 2, 3}));
    DailyRewardCfg d;
    readInto(d, R"({"day": 2, "rewards": [{"count": 1}], "rewards": [{"count": 5}, {"count": 6}]})");
    // Two, not three: the later rewards list replaces the earlier one, whereas income above
    // appends.
    EXPECT_EQ(d.rewards.size(), 2u);
}

TEST(MiningRecords, CapacityReadsOneLevelDeeper) {
    MiningCapacityCfg c;
    // Members "1" and "2" are both read into the same record, so their costs join in file order;
    // "x", which is no object, is passed over without disturbing them.
    readInto(c, R"({"1": {"capacity_init": 2, "cost": [10, 20]}, "x": 5, "2": {"capacity_up": 1, "cost": [30]}})");
    EXPECT_EQ(c.capacity_init, 2);
    EXPECT_EQ(c.capacity_up, 1);
    EXPECT_EQ(c.cost, (std::vector<int>{10, 20, 30}));
}

TEST(MiningRecords, TuningListsAndBoxRanges) {
    MiningCfg m;
    readInto(m,
             R"({"minerScoopValue": [10, 50], "minerScoopValue": [100], "p_box": {"0": [1, 5], "0": [9], "100": [2, 6]},
                    "minerScoopFrame": 3, "needEnergy": [100]})");
    EXPECT_EQ(m.minerScoopValue, (std::vector<int>{10, 50, 100}));
    // Unlike the maps that keep the first value, a repeated box key appends: [1, 5] and then [9]
    // give {1, 5, 9}.
    EXPECT_EQ(m.p_box.at(0), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(m.p_box.at(100), (std::vector<int>{2, 6}));
    EXPECT_FLOAT_EQ(m.minerScoopFrame, 3.0f);
}

TEST(MiningRecords, RewardMapsKeepFirst) {
    MiningRewardCfg r;
    readInto(r,
             R"({"deep": 10, "box": {"700": {"cfgid": 2001, "count": 5}, "300": {"cfgid": 9999}, "700": {"cfgid": 1}},
                    "box_auto": {"1": 20, "1": 30}, "gold": {"1": 5}})");
    // Three members but two keys: the second "700" is dropped, so box 700 keeps cfgid 2001.
    ASSERT_EQ(r.box.size(), 2u);
    EXPECT_EQ(r.box.at(700)->cfgid, 2001);
    EXPECT_EQ(r.box_auto.at(1), 20);
    MiningToolCfg t;
    readInto(t, R"({"num": [30], "num": [40], "des": ["a"], "icon": ["x", "y"]})");
    EXPECT_EQ(t.num, (std::vector<int>{30, 40}));
    EXPECT_EQ(t.icon.size(), 2u);
}

}  // namespace
