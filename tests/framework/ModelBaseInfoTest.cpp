#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "framework/ModelBaseInfo.h"

namespace {

class PlainModel : public ModelBaseInfo {};

class CounterModel : public ModelBaseInfo {
public:
    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override {
        auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
        value->AddMember("count", count, allocator);
        value->AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
        return value;
    }
    bool initWithJson(const rapidjson::Value& value) override {
        if (!value.IsObject() || !value.HasMember("count") || !value["count"].IsInt()) return false;
        count = value["count"].GetInt();
        return true;
    }
    void updateWithLeftTime(long seconds) override { count += static_cast<int>(seconds); }

    int count = 0;
    std::string name;
};

}  // namespace

TEST(ModelBaseInfoTest, BaseOperationsSaveNothingAndReadNothing) {
    PlainModel model;
    ModelBaseInfo& base = model;
    rapidjson::Document doc;
    EXPECT_EQ(base.getJsonValue(doc.GetAllocator()), nullptr);
    rapidjson::Value value(rapidjson::kObjectType);
    EXPECT_FALSE(base.initWithJson(value));
    base.updateWithLeftTime(100);
}

TEST(ModelBaseInfoTest, SavedValueMovesIntoTheDocumentAndOutlivesItsHolder) {
    rapidjson::Document doc(rapidjson::kObjectType);
    {
        CounterModel model;
        model.count = 12;
        // Long enough that RapidJSON cannot keep it inline: it must live in the document's pool.
        model.name = "a name longer than the short-string buffer";
        ModelBaseInfo::JsonValuePtr value = static_cast<ModelBaseInfo&>(model).getJsonValue(doc.GetAllocator());
        ASSERT_NE(value, nullptr);
        doc.AddMember("counter", *value, doc.GetAllocator());
        EXPECT_TRUE(value->IsNull());
    }
    ASSERT_TRUE(doc["counter"].IsObject());
    EXPECT_EQ(doc["counter"]["count"].GetInt(), 12);
    EXPECT_STREQ(doc["counter"]["name"].GetString(), "a name longer than the short-string buffer");

    CounterModel restored;
    ModelBaseInfo& base = restored;
    EXPECT_TRUE(base.initWithJson(doc["counter"]));
    base.updateWithLeftTime(30);
    EXPECT_EQ(restored.count, 42);
}
