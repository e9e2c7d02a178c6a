#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "framework/ModelBaseInfo.h"

// The base itself: a model that overrides nothing saves nothing, reads nothing and changes no
// saved state (the flag stays as it was). The save form of a real model through this base is
// tested with the shop, in the tower's tests.
TEST(ModelBaseInfoTest, BaseOperationsSaveNothingAndReadNothing) {
    ModelBaseInfo base;
    rapidjson::Document doc;
    for (bool dirty : {false, true}) {
        ModelBaseInfo::_bDirty = dirty;
        EXPECT_EQ(base.getJsonValue(doc.GetAllocator()), nullptr);
        rapidjson::Value object(rapidjson::kObjectType);
        EXPECT_FALSE(base.initWithJson(object));
        EXPECT_FALSE(base.initWithJson(rapidjson::Value()));
        base.updateWithLeftTime(100);
        EXPECT_EQ(ModelBaseInfo::_bDirty, dirty);
    }
    ModelBaseInfo::_bDirty = false;
}
