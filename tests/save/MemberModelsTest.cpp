/*
 * Registers four recording models as save members and checks how loading, a failed load, saving
 * and clearing treat them. A test builds a document from the fixture's new game, passes it to
 * Models::init, then compares the slots and the log of reads and deletes. That log is one static
 * list that outlives the models, so it has to be emptied just before the step being measured.
 */
#include "SaveFixture.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace {

// A model of a subsystem above the player: remembers what it read and who was loaded before it.
class NoteModel : public ModelBaseInfo {
public:
    explicit NoteModel(std::string name, const rapidjson::Value* v) : name_(std::move(name)) {
        // A member that is present but not an int gives -2, so it can be told from an absent one.
        if (v && v->IsInt()) value = v->GetInt();
        else value = v ? -2 : -1;  // -1: built without its member
        // Throws before the log line, and an object whose constructor throws gets no destructor
        // call, so a member of 99 leaves neither a read nor a delete in the log.
        if (value == 99) throw std::out_of_range("map::at:  key not found");
        log().push_back("read " + name_);
    }
    ~NoteModel() override { log().push_back("delete " + name_); }
    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>&) override {
        return std::make_unique<rapidjson::Value>(value);
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    int value = 0;

private:
    std::string name_;
};

// The registry fills and nulls these through the references given in SetUp, so a test can compare
// pointers to see whether a model was replaced.
NoteModel* mallSlot = nullptr;
NoteModel* guideSlot = nullptr;
NoteModel* miningSlot = nullptr;
NoteModel* statsSlot = nullptr;

class MemberModelsTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        auto reg = [](const char* name, NoteModel*& slot, bool whenAbsent = true) {
            // 98: a member its builder cannot read, told by null instead of a throw.
            Models::registerMember<NoteModel>(
                name, slot,
                [name](const rapidjson::Value* v) {
                // The lambda keeps only the pointer to the name, which stays valid because the
                // callers pass string literals.
                return v && v->IsInt() && v->GetInt() == 98 ? nullptr : new NoteModel(name, v);
                },
                whenAbsent);
        };
        // Registered out of order: the registry's own order decides.
        reg("stats", statsSlot);
        reg("mining", miningSlot, false);
        reg("guideStep", guideSlot);
        reg("mall", mallSlot);
        // The previous test's TearDown logs its deletes here as well, so each test starts from an
        // empty log.
        NoteModel::log().clear();
    }
    void TearDown() override {
        Models::clear();
        for (const char* n : {"stats", "mining", "guideStep", "mall"}) Models::unregisterMember(n);
        SaveFixture::TearDown();
    }
    // AddMember does not look for duplicates, so a member of the same name is removed first.
    // StringRef does not copy the name, which must therefore outlive the document; literals do.
    std::unique_ptr<rapidjson::Document> docWith(std::initializer_list<std::pair<const char*, int>> members) {
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*newGame, doc->GetAllocator());
        for (auto& [name, value] : members) {
            doc->RemoveMember(name);
            doc->AddMember(rapidjson::StringRef(name), value, doc->GetAllocator());
        }
        return doc;
    }
};

TEST_F(MemberModelsTest, MembersAreReadInTheRegistrysOrderAndWrittenInTheDocumentsOrder) {
    auto doc = docWith({{"stats", 4}, {"mall", 1}});
    ASSERT_TRUE(Models::init(*doc));
    // Registration went stats, mining, guideStep, mall and the document adds stats before mall, so
    // neither order could produce this log.
    EXPECT_EQ(NoteModel::log(), (std::vector<std::string>{"read mall", "read guideStep", "read stats"}))
        << "a missing member is built fresh, except mining";
    ASSERT_NE(mallSlot, nullptr);
    EXPECT_EQ(mallSlot->value, 1);
    EXPECT_EQ(guideSlot->value, -1);
    EXPECT_EQ(miningSlot, nullptr);

    auto saved = Models::getSaveDoc();
    std::vector<std::string> names;
    for (auto& m : saved->GetObject()) names.emplace_back(m.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"items", "user", "hr", "building", "mall", "guideStep", "version", "bag",
                                               "stats"}));
    EXPECT_EQ((*saved)["stats"].GetInt(), 4);
}

TEST_F(MemberModelsTest, MiningIsMadeOnceWhenThePitOpensAndThenSaved) {
    ASSERT_TRUE(Models::init(*newGame));
    // Reset after the load, so that the flag seen below can only come from generateMining.
    ModelBaseInfo::_bDirty = false;
    EXPECT_TRUE(Models::generateMining());
    ASSERT_NE(miningSlot, nullptr);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    EXPECT_FALSE(Models::generateMining()) << "a pit that exists keeps its game";
    auto saved = Models::getSaveDoc();
    ASSERT_TRUE(saved->HasMember("mining"));
    EXPECT_STREQ(saved->MemberEnd()[-1].name.GetString(), "mining") << "mining is the last member";
}

TEST_F(MemberModelsTest, AMemberThatCannotBeReadLeavesEveryCurrentModel) {
    auto good = docWith({{"mall", 1}, {"mining", 3}});
    ASSERT_TRUE(Models::init(*good));
    NoteModel* mall = mallSlot;
    NoteModel* mining = miningSlot;
    UserInfo* user = Models::user;

    // Mall and the absent guideStep are built before stats throws. Mining is absent here too, yet
    // the current one must stay, since a failed load changes no slot.
    auto bad = docWith({{"mall", 7}, {"stats", 99}});
    NoteModel::log().clear();
    EXPECT_FALSE(Models::init(*bad));
    EXPECT_EQ(mallSlot, mall);
    EXPECT_EQ(miningSlot, mining);
    EXPECT_EQ(Models::user, user);
    EXPECT_EQ(mallSlot->value, 1);
    // The half-built new ones are gone, the current ones untouched.
    std::vector<std::string> log = NoteModel::log();
    // Sorting leaves the order of the deletes open in this test; only which models were read and
    // deleted counts.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"delete guideStep", "delete mall", "read guideStep", "read mall"}));
}

TEST_F(MemberModelsTest, AMemberWhoseBuilderGivesNullFailsTheLoadAsAThrowDoes) {
    auto good = docWith({{"mall", 1}, {"mining", 3}});
    ASSERT_TRUE(Models::init(*good));
    NoteModel* mall = mallSlot;
    NoteModel* stats = statsSlot;
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so the old one is put back before any check
    // that could leave the test early.
    auto old = engine::Log::setSink([&lines](engine::LogLevel, std::string_view tag, std::string_view text) {
        if (tag == "models") lines.emplace_back(text);
    });
    // Mining comes after guideStep and before stats, so the valid stats of 2 is never read.
    auto bad = docWith({{"mall", 7}, {"mining", 98}, {"stats", 2}});
    NoteModel::log().clear();
    const bool loaded = Models::init(*bad);
    engine::Log::setSink(old);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(mallSlot, mall);
    EXPECT_EQ(statsSlot, stats);
    EXPECT_EQ(mallSlot->value, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"save not read: save member \"mining\" not readable"}));
    // Nothing is read past the member, and what was read before it goes, first to last.
    EXPECT_EQ(NoteModel::log(),
              (std::vector<std::string>{"read mall", "read guideStep", "delete mall", "delete guideStep"}));
}

TEST_F(MemberModelsTest, ClearingDeletesInTheRegistrysOrder) {
    auto doc = docWith({{"mall", 1}, {"mining", 3}, {"stats", 2}});
    ASSERT_TRUE(Models::init(*doc));
    NoteModel::log().clear();
    Models::clear();
    // This is not the read order reversed: mall, guideStep, mining, stats are read in that order,
    // and stats is last both times.
    EXPECT_EQ(NoteModel::log(),
              (std::vector<std::string>{"delete mining", "delete guideStep", "delete mall", "delete stats"}));
    EXPECT_EQ(mallSlot, nullptr);
    EXPECT_EQ(miningSlot, nullptr);
}

}  // namespace
