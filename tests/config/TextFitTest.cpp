#include "PrintfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "config/AchievementCfg.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/MiningCfg.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Object.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "player/PlayerStatus.h"
#include "player/UserInfo.h"
#include "tower/TowerStatus.h"

// Every text the game shows in a box fits inside the box in both languages, as the engine's label
// metrics measure it: it stays within the box, clear of its edges and of the buttons beside it.
// Formatted texts are measured with the widest values the game puts into them.
namespace {

namespace fs = std::filesystem;

const std::string kRes = std::string(WARELOFT_BINARY_DIR) + "/res";
const std::string kPictures = std::string(WARELOFT_DATA_DIR) + "/res/img_en/";
const std::string kLayouts = kPictures + "ui/";
constexpr float kEdgeMargin = 30;  // the box's frame
// The talk kinds of the find game on a visited tower: its hints and its answers to a wrong floor.
constexpr int kFindTalk = 9;
constexpr int kFindWrongTalk = 10;
constexpr int kTextProductionUnit = 21204;  // the warehouse's "per hour"

// The widest values of each conversion: counts, prices, a resource name.
std::string widest(const std::string& text) {
    const std::regex& conversion = printfConversion();
    std::string out;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
        out.append(last, text.cbegin() + it->position());
        const std::string kind = (*it)[2].str();
        if (kind == "%") out += "%";
        else if (kind == "s") out += "Diamonds";
        else if (kind == "f") out += "648.00";
        else if ((*it)[1].str() == "ll") out += "9999999";
        else out += "999";
        last = text.cbegin() + it->position() + it->length();
    }
    out.append(last, text.cend());
    return out;
}

// Where the widget would put the text, in its parent's space.
engine::Rect placed(const engine::ui::Text& widget, const std::string& text) {
    const engine::Size size = engine::text::ttfSize(text, widget.fontSize());
    const engine::Vec2 p = widget.position();
    const engine::Vec2 a = widget.anchor();
    return {{p.x - a.x * size.width, p.y - a.y * size.height}, size};
}

bool overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Empty when the text fits, otherwise why not. A box's message also keeps clear of the box's frame
// and of the buttons beside it; a layout's own label only stays inside its parent.
std::string misfit(engine::ui::Text& widget, const std::string& text, bool message) {
    const engine::Rect r = placed(widget, text);
    engine::Node* box = widget.parent();
    if (widget.isFixedSize()) {
        const engine::Size room = widget.contentSize();
        if (r.size.width > room.width || r.size.height > room.height)
            return "measures " + std::to_string(r.size.width) + " x " + std::to_string(r.size.height) + " in " +
                   std::to_string(room.width) + " x " + std::to_string(room.height);
        // The label's own room stays inside its holder.
        const engine::Rect own = widget.boundingBox();
        if (box && box->contentSize().width > 0 &&
            (own.minX() < 0 || own.maxX() > box->contentSize().width || own.minY() < 0 ||
             own.maxY() > box->contentSize().height))
            return "has a room from x " + std::to_string(own.minX()) + " to " + std::to_string(own.maxX()) +
                   " in a holder " + std::to_string(box->contentSize().width) + " wide";
        return {};
    }
    if (!box || box->contentSize().width <= 0) return {};  // a plain holder: the screen is the limit
    const engine::Size room = box->contentSize();
    const float margin = message ? kEdgeMargin : 0;
    if (r.minX() < margin || r.maxX() > room.width - margin || r.minY() < 0 || r.maxY() > room.height)
        return "measures " + std::to_string(r.size.width) + " x " + std::to_string(r.size.height) + " at x " +
               std::to_string(r.minX()) + " in a box of " + std::to_string(room.width) + " x " +
               std::to_string(room.height);
    if (!message) return {};
    for (engine::Node* sibling : box->children()) {
        const bool control = dynamic_cast<engine::ui::Button*>(sibling) || dynamic_cast<engine::ui::Panel*>(sibling);
        if (sibling != &widget && control && overlaps(r, sibling->boundingBox()))
            return "runs into \"" + sibling->name() + "\"";
    }
    return {};
}

class TextFit : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = engine::Files::instance();
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        files.setResourceRoot(kRes);
    }
    void TearDown() override {
        auto& files = engine::Files::instance();
        files.setResourceRoot(savedRoot);
        files.setSearchPaths(savedPaths);
    }

    // The text table of one language folder, as the loader reads it.
    static Configures::DocumentPtr texts(const std::string& folder) {
        engine::Files::instance().setSearchPaths({folder});
        return Configures::parseConfigure("configures/config_info.json");
    }
    static engine::Retained<engine::Node> layout(const std::string& name) {
        engine::Files::instance().setSearchPaths({kPictures, kLayouts});
        return engine::Retained<engine::Node>(engine::ui::LayoutLoader::load(name));
    }

    // Every node of every layout file, depth first, with the file's name.
    static void forEveryNode(const std::function<void(const std::string&, engine::Node*)>& visit) {
        for (const auto& entry : fs::directory_iterator(kLayouts)) {
            if (entry.path().extension() != ".csb") continue;
            const std::string name = entry.path().filename().string();
            auto root = layout(name);
            ASSERT_TRUE(root) << name;
            std::vector<engine::Node*> open{root.get()};
            while (!open.empty()) {
                engine::Node* node = open.back();
                open.pop_back();
                for (engine::Node* child : node->children()) open.push_back(child);
                visit(name, node);
            }
        }
    }

    // Every table as the game reads it in that language, the English files standing in for missing ones.
    static void loadTables(const char* folder) {
        engine::Files::instance().setSearchPaths({folder, "config_en/"});
        Configures::clear();
        ASSERT_NO_THROW({
            Configures::initInfos();
            Configures::init();
        }) << Configures::lastLoadingFile();
    }

    struct Placement {
        const char* layout;
        const char* holder;  // the row or panel the widget stands in
        const char* widget;
        std::vector<std::string> texts;
    };
    // Each text measured where its box puts it; sizedHolder: the widget's parent must have a size
    // to measure against.
    static void expectFit(const std::vector<Placement>& placements, bool sizedHolder) {
        for (const Placement& p : placements) {
            auto root = layout(p.layout);
            ASSERT_TRUE(root) << p.layout;
            engine::Node* holder = root->name() == p.holder ? root.get() : engine::findByName(root.get(), p.holder);
            ASSERT_NE(holder, nullptr) << p.layout << " " << p.holder;
            auto* widget = dynamic_cast<engine::ui::Text*>(engine::findByName(holder, p.widget));
            ASSERT_NE(widget, nullptr) << p.layout << " " << p.widget;
            ASSERT_NE(widget->parent(), nullptr) << p.layout << " " << p.widget;
            if (sizedHolder) {
                EXPECT_GT(widget->parent()->contentSize().width, 0)
                    << p.layout << " " << p.widget << ": no size to fit";
            }
            EXPECT_FALSE(p.texts.empty()) << p.layout << " " << p.widget;
            const bool message = std::string(p.widget) == "txt_confirm";
            for (const std::string& text : p.texts) {
                const std::string why = misfit(*widget, text, message);
                EXPECT_TRUE(why.empty()) << p.layout << " " << p.holder << "/" << p.widget << ": " << why << ": "
                                         << text;
            }
        }
    }

    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

// The notices and questions of the confirm box, and the recharge prompt.
TEST_F(TextFit, EveryNoticeAndQuestionFitsItsBoxInBothLanguages) {
    std::vector<int> confirm;
    for (int id = 10000; id < 10100; ++id) {
        // Reminders go to the system's notifications, the recharge prompt to its own box.
        if (id == 10043 || (id >= 10066 && id <= 10068)) continue;
        confirm.push_back(id);
    }
    for (int id : {12005, 12007, 21205, 21206, 30003}) confirm.push_back(id);
    struct Placement {
        const char* layout;
        const char* widget;
        std::vector<int> ids;
    } placements[] = {{"confirm.csb", "txt_confirm", confirm}, {"recharge.csb", "txt_confirm", {10043}}};

    for (const char* folder : {"config_en/", "config_zh/"}) {
        auto table = texts(folder);
        ASSERT_TRUE(table) << folder;
        for (const Placement& p : placements) {
            auto root = layout(p.layout);
            ASSERT_TRUE(root) << p.layout;
            auto* widget = dynamic_cast<engine::ui::Text*>(engine::findByName(root.get(), p.widget));
            ASSERT_NE(widget, nullptr) << p.layout << " " << p.widget;
            int measured = 0;
            for (int id : p.ids) {
                const std::string key = std::to_string(id);
                if (!table->HasMember(key.c_str())) continue;
                const std::string text = widest((*table)[key.c_str()].GetString());
                const std::string why = misfit(*widget, text, true);
                EXPECT_TRUE(why.empty()) << folder << " text " << id << " in " << p.layout << " " << p.widget << ": "
                                         << why << ": " << text;
                ++measured;
            }
            EXPECT_GT(measured, 0) << folder << " " << p.layout;
        }
    }
}

// A text a layout holds itself (a title, a button's caption) fits where the layout puts it.
TEST_F(TextFit, EveryLayoutsOwnTextsFit) {
    int measured = 0;
    forEveryNode([&](const std::string& name, engine::Node* node) {
        auto* text = dynamic_cast<engine::ui::Text*>(node);
        if (!text || dynamic_cast<engine::ui::BitmapText*>(node) || text->text().empty()) return;
        const std::string why = misfit(*text, text->text(), false);
        EXPECT_TRUE(why.empty()) << name << " " << text->name() << ": " << why << ": " << text->text();
        ++measured;
    });
    EXPECT_GT(measured, 0);
}

// A label a button carries (a price, a clock) lies inside the button, a whole line of its font
// high, so whatever it shows stays on the button's picture and under its touch.
TEST_F(TextFit, EveryLabelOnAButtonLiesInsideIt) {
    int measured = 0;
    forEveryNode([&](const std::string& name, engine::Node* node) {
        auto* button = dynamic_cast<engine::ui::Button*>(node);
        if (!button) return;
        const engine::Size room = button->contentSize();
        for (engine::Node* child : button->children()) {
            auto* label = dynamic_cast<engine::ui::Text*>(child);
            if (!label) continue;
            // An empty label is measured one line high: where the game's text will stand.
            const engine::Rect r = label->boundingBox();
            EXPECT_TRUE(r.minX() >= 0 && r.minY() >= 0 && r.maxX() <= room.width && r.maxY() <= room.height)
                << name << " " << button->name() << "/" << label->name() << " spans x " << r.minX() << " to "
                << r.maxX() << ", y " << r.minY() << " to " << r.maxY() << " on a button of " << room.width << " x "
                << room.height;
            ++measured;
        }
    });
    EXPECT_GT(measured, 0);
}

// The texts the tables put into the boxes' rows and bubbles: residents' names; names and
// descriptions of floors, achievements and tasks, tools, decorations, props, daily rewards and
// residents' talk; the tutorial's dialogs; and the notices with a box of their own. Each is
// measured where the box puts it, in both languages.
TEST_F(TextFit, EveryTableTextFitsWhereTheBoxesPutIt) {
    for (const char* folder : {"config_en/", "config_zh/"}) {
        SCOPED_TRACE(folder);
        ASSERT_NO_FATAL_FAILURE(loadTables(folder));
        auto info = [](int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); };

        std::vector<std::string> floorNames, shopNames, dreamJobs, achievementNames, achievementDes, taskDes, talk,
            toolNames, toolDes, decorationNames, decorationDes, propNames, dailyDes, industries;
        std::set<int> dreamIds, industryIds;
        for (const auto& [id, cfg] : *Configures::floors) {
            floorNames.push_back(cfg->name);
            if (cfg->kind == 1) shopNames.push_back(cfg->name);
        }
        std::vector<std::string> residentNames;
        for (const auto& [id, cfg] : *Configures::residents) {
            residentNames.push_back(cfg->name);
            dreamIds.insert(cfg->dream_job);
            industryIds.insert(cfg->dream_industry);
        }
        for (int id : dreamIds)
            if (Configures::floors->count(id)) dreamJobs.push_back(Configures::floors->at(id)->name);
        for (int id : industryIds) industries.push_back(info(21000 + id));
        shopNames.push_back(info(20001));  // no job
        for (const auto& [group, levels] : *Configures::achievements) {
            for (const AchievementCfg* level : levels) {
                std::vector<std::string>& des = level->taskId > 0 ? taskDes : achievementDes;
                if (level->taskId <= 0) achievementNames.push_back(level->name);
                for (const AchievementConditionCfg* c : level->condition) des.push_back(c->des);
            }
        }
        std::vector<std::string> findTalk;
        for (const auto& [type, items] : Configures::residentTalk->talks)
            for (const ResidentTalkItem* item : *items) {
                talk.push_back(item->des);
                if (type == kFindTalk || type == kFindWrongTalk) findTalk.push_back(item->des);
            }
        for (const auto& [id, tool] : *Configures::miningTools) {
            toolNames.push_back(tool->name);
            toolDes.insert(toolDes.end(), tool->des.begin(), tool->des.end());
        }
        for (const auto& [id, cfg] : *Configures::fasciaDecorates) {
            decorationNames.push_back(cfg->name);
            decorationDes.push_back(cfg->des);
        }
        for (const auto& [id, cfg] : *Configures::prop) propNames.push_back(cfg->name);
        for (const auto& [id, cfg] : *Configures::stuffs) propNames.push_back(cfg->name);
        for (const auto& [day, cfg] : *Configures::dailyReward) dailyDes.push_back(cfg->desc);
        std::vector<std::string> npcTalk, arrowTalk;
        for (const auto& [id, steps] : *Configures::guide)
            for (const GuideStepCfg* step : steps)
                if (step->talk) (step->talktype == 1 ? npcTalk : arrowTalk).push_back(step->text);
        std::vector<std::string> vipTips, effects;
        for (int kind = 4; kind <= 6; ++kind) vipTips.push_back(widest(info(10030 + kind)));
        for (int id : {10083, 10084, 10085, 10086}) effects.push_back(widest(info(id)));

        const std::vector<Placement> placements = {
            {"achievement.csb", "item", "lb_above", achievementNames},
            {"achievement.csb", "item", "lb_bottom", achievementDes},
            {"task.csb", "item", "lb_task1", taskDes},
            {"talk.csb", "root", "word", talk},
            {"house.csb", "item", "lb_name", residentNames},
            {"allEmployee.csb", "item", "lb_name", residentNames},
            {"jobAllot.csb", "item_normal", "lb_name", residentNames},
            {"resultOfRecurit.csb", "item", "lb_name_employee", residentNames},
            {"imformationOfEmployee.csb", "root", "lb_name_employee", residentNames},
            {"house.csb", "item", "txt_dreamJob", dreamJobs},
            {"house.csb", "item", "txt_workingJob", shopNames},
            {"allEmployee.csb", "item", "txt_dreamJob", dreamJobs},
            {"allEmployee.csb", "item", "txt_workingJob", shopNames},
            {"jobAllot.csb", "item_normal", "txt_dreamJob", dreamJobs},
            {"jobAllot.csb", "item_normal", "txt_workingJob", shopNames},
            {"imformationOfEmployee.csb", "case_rightStore", "txt_dreamJob", dreamJobs},
            {"imformationOfEmployee.csb", "case_rightJob", "txt_dreamJob", industries},
            {"decoration.csb", "itemOfStore", "lb_name", floorNames},
            {"storeAllot.csb", "item_normal", "lb_name", shopNames},
            {"companionStore.csb", "item", "lb_name", shopNames},
            {"resultOfRecurit.csb", "item", "lb_name", shopNames},
            {"mall.csb", "item_buyEmployee", "lb_dreamJob", dreamJobs},
            {"mall.csb", "item_buyClothes", "lb_name_clothes", decorationNames},
            {"mall.csb", "item_buyClothes", "lb_explainOfchothes1", decorationDes},
            {"minerupgrade.csb", "item", "lb_name", toolNames},
            {"minerupgrade.csb", "item", "lb_des1", toolDes},
            {"minerupgrade.csb", "item", "lb_des2", toolDes},
            {"storeUpgrade.csb", "stuff", "stuff_name", propNames},
            {"daily.csb", "item_1", "lb_name", dailyDes},
            {"ftue.csb", "textbox_npc", "txt", npcTalk},
            {"ftue.csb", "arrowbox", "txt", arrowTalk},
            {"VIPconfirm.csb", "VIPconfirm", "txt_confirm", vipTips},
            {"confirm_elevator.csb", "confirm_elevator", "txt_confirm", effects},
        };
        expectFit(placements, false);
        // The visited tower's bubble tells the find game's lines.
        expectFit({{"friendHouse.csb", "ico_paopao", "lb_txt", findTalk}}, true);
    }
    Configures::clear();
}

// The counts, prices and times the boxes put into their labels, at their widest: every pack's
// price, every tool's upgrade cost, the widest clock each countdown shows. Each label here stands in a holder of a set size.
TEST_F(TextFit, EveryPriceAndTimeFitsItsLabelInBothLanguages) {
    // Two-digit hours are the most any countdown of the tables runs to.
    const std::vector<std::string> clock{"99:59:59"}, minutes{"99:59"};
    for (const char* folder : {"config_en/", "config_zh/"}) {
        SCOPED_TRACE(folder);
        ASSERT_NO_FATAL_FAILURE(loadTables(folder));
        ASSERT_NE(Configures::iap, nullptr);
        std::vector<std::string> packPrices, novicePrice;
        for (const auto& [id, pack] : Configures::iap->diamond) packPrices.push_back(pack->priceText);
        if (Configures::iap->novice) novicePrice.push_back(Configures::iap->novice->priceText);
        novicePrice.push_back(configuredPriceText(648));
        std::vector<std::string> toolCosts;
        for (const auto& [id, tool] : *Configures::miningTools)
            for (int cost : tool->cost) toolCosts.push_back(std::to_string(cost));
        // A plain recruitment costs the tower stage's gold, the others their own diamonds; the
        // stamina clock never runs longer than one stamina takes to come back.
        std::vector<std::string> plainRecruit, recruitCosts[2];
        for (const auto& [id, stage] : *Configures::building)
            plainRecruit.push_back(Utils::currencySplit(stage->recruit, "kmb"));
        for (int type : {2, 3})
            recruitCosts[type - 2].push_back(Utils::currencySplit(
                static_cast<long>(cfgAt(Configures::employs, static_cast<EmployType>(type))->cost_num), "kmb"));
        const std::vector<std::string> staminaClock{Utils::timeSplit(Configures::system->employSinewRecoverSec, "hms")};

        const std::vector<Placement> placements = {
            {"gift.csb", "btn_buy", "txt_price", novicePrice},
            {"mall.csb", "item_buyDiamond", "lb_num_diamond", packPrices},
            {"mall.csb", "item_freeDiamond", "lb_left_time", clock},
            {"store.csb", "controlOfSell", "lb_num_timeLeft", clock},
            {"store.csb", "controlOfSupply", "lb_num_sellTime", clock},
            {"minerManage.csb", "case1", "lb_time", clock},
            {"pit.csb", "toucn_tips", "time", minutes},
            {"minerupgrade.csb", "btn_upgrade", "num_upgrade", toolCosts},
            {"chooseOfRecurit.csb", "btn_case1", "lb_num", plainRecruit},
            {"chooseOfRecurit.csb", "btn_case1", "lb_time", staminaClock},
            {"chooseOfRecurit.csb", "btn_case2", "lb_num", recruitCosts[0]},
            {"chooseOfRecurit.csb", "btn_case3", "lb_num", recruitCosts[1]},
        };
        expectFit(placements, true);
    }
    Configures::clear();
}

// The counts the boxes and the main UI show, at their largest: prices, levels, capacities and
// asks at the largest the tables hold; goods at the top warehouse level's storage, which caps
// them; the counts nothing caps (floors, shops, residents, beds, friends, a friend's figures, gold,
// diamonds, materials held) at the largest value of their type, in the form the label shows.
// Which holder a count must fit: the nearest one around it that has a size - the button it is
// printed on, the row or panel it stands in (a price beside its icon: the row) - or, where that
// has none (the main UI's bars), the button it is printed over or the width of the bar it labels;
// there it also keeps clear of the neighbours named with it: the other counts on its line (at
// their own widest), the icon it stands beside, the bar it labels. A label of a set size shows
// its count whole, its font shrunk to fit when it must.
TEST_F(TextFit, EveryCountFitsItsHolderAtItsLargest) {
    const std::string anyInt = std::to_string(std::numeric_limits<int>::max());
    const std::string anyLong = std::to_string(std::numeric_limits<long>::max());
    const std::string anyBeds = anyInt + "/" + anyInt;
    const std::string anyResource = Utils::currencySplit(std::numeric_limits<long>::max(), "kmb");
    for (const char* folder : {"config_en/", "config_zh/"}) {
        SCOPED_TRACE(folder);
        ASSERT_NO_FATAL_FAILURE(loadTables(folder));
        const std::string perHour = cfgAt(Configures::infos, static_cast<InfoKey>(kTextProductionUnit));
        std::vector<std::string> houseCosts, vipPrice, vipCosts, houseBeds, unlockFloors, goldPrices[2],
            diamondPrices[2];
        for (const auto& [id, cfg] : *Configures::floors) {
            // The decoration list's price of a design, as its row shows it: shops in one list,
            // houses in the other.
            if (cfg->kind == FloorType_Shop || cfg->kind == FloorType_House) {
                const int list = cfg->kind == FloorType_House ? 1 : 0;
                if (cfg->cost_type == ResourceId_Gold)
                    goldPrices[list].push_back(Utils::currencySplit(static_cast<long>(cfg->cost_num), "kmb"));
                else diamondPrices[list].push_back(std::to_string(cfg->cost_num));
            }
            if (cfg->kind == FloorType_House) {
                for (int64_t cost : cfg->cost) houseCosts.push_back(std::to_string(cost));
                houseBeds.push_back(std::to_string(cfg->capacity_init));
            }
            unlockFloors.push_back(std::to_string(cfg->unlock));
        }
        ASSERT_NE(Configures::system->vipRoomCfgId, nullptr);
        vipPrice.push_back(std::to_string(Configures::system->vipRoomCfgId->cost_num));
        for (int64_t cost : Configures::system->vipRoomCfgId->cost) vipCosts.push_back(std::to_string(cost));
        std::vector<std::string> levels, storages, speeds, asks;
        int64_t topStorage = 0;
        for (const auto& [id, level] : *Configures::warehouses) {
            levels.push_back(std::to_string(level->id));
            storages.push_back(std::to_string(level->storage));
            speeds.push_back(std::to_string(static_cast<int>(level->income)) + "/" + perHour);
            for (const auto& [material, count] : level->stuff) asks.push_back(std::to_string(count));
            topStorage = std::max(topStorage, level->storage);
        }
        const std::vector<std::string> goods{Utils::currencySplit(static_cast<long>(topStorage))};
        // The main UI's gold is plain up to 99999, shortened from there; everything else shortened.
        const std::vector<std::string> gold{"99999", anyResource}, shortened{anyResource}, count{anyInt}, beds{anyBeds},
            held{anyLong};

        struct CountPlacement {
            const char* layout;
            const char* holder;  // the row or panel the label stands in
            const char* widget;
            std::vector<std::string> texts;
            const char* inside;                // the sibling or row it must stay inside; null: its parent
            std::vector<const char*> clearOf;  // siblings, or the icon that holds it
        };
        const std::vector<const char*> besideNextLevel{"textOfBiggestLevel", "container_nextLeve"};
        const std::vector<CountPlacement> placements = {
            {"house.csb", "btn_expandBed", "lb_num_diamond", houseCosts, nullptr, {}},
            {"house.csb", "btn_expandBed_free", "lb_num_diamond", houseCosts, nullptr, {}},
            {"VIPRoom.csb", "btn_activate", "lb_num_diamond", vipPrice, nullptr, {}},
            {"VIPRoom.csb", "btn_expand", "lb_num_diamond", vipCosts, nullptr, {}},
            {"decoration.csb", "itemOfStore", "lb_num_coins_pay", goldPrices[0], "itemOfStore", {"ico_coin_pay"}},
            {"decoration.csb",
             "itemOfStore",
             "lb_num_diamond_pay",
             diamondPrices[0],
             "itemOfStore",
             {"ico_diamond_pay"}},
            {"decoration.csb", "itemOfHouse", "lb_num_coins_pay", goldPrices[1], "itemOfHouse", {"ico_coin_pay"}},
            {"decoration.csb",
             "itemOfHouse",
             "lb_num_diamond_pay",
             diamondPrices[1],
             "itemOfHouse",
             {"ico_diamond_pay"}},
            {"decoration.csb", "itemOfHouse", "lb_num_bed", houseBeds, nullptr, {"container_size", "ico_coin_pay"}},
            {"decoration.csb", "itemOfHouse", "lb_num_floor", unlockFloors, nullptr, {}},
            {"decoration.csb", "itemOfStore", "lb_num_floor", unlockFloors, nullptr, {}},
            {"resultOfRecurit.csb", "root", "lb_num_bed", beds, nullptr, {"bar_bed"}},
            {"resultOfRecurit.csb", "root", "lb_num_bed2", count, nullptr, {"bar_bed"}},
            {"allEmployee.csb", "root", "lb_num_bed", beds, nullptr, {"bar_bed"}},
            {"imformationOfPerson.csb", "root", "lb_num_floor", count, nullptr, {"lb_num_store"}},
            {"imformationOfPerson.csb", "root", "lb_num_store", count, nullptr, {"lb_num_floor"}},
            {"imformationOfPerson.csb", "root", "lb_num_employee", count, nullptr, {"lb_num_friend"}},
            {"imformationOfPerson.csb", "root", "lb_num_friend", count, nullptr, {"lb_num_employee"}},
            {"FindImformation.csb", "root", "lb_num_floor", count, nullptr, {}},
            {"FindImformation.csb", "root", "lb_num_employee", count, nullptr, {}},
            {"FindImformation.csb", "root", "lb_num_dream", count, nullptr, {}},
            {"FindImformation.csb", "root", "lb_num_achievement", count, nullptr, {}},
            {"stroll.csb", "item", "lb_num_floor", count, nullptr, {"lb_num_employee", "ico_employee"}},
            {"stroll.csb", "item", "lb_num_employee", count, nullptr, {"lb_num_floor", "lb_num_dream"}},
            {"stroll.csb", "item", "lb_num_dream", count, nullptr, {"lb_num_employee"}},
            {"getFriend.csb", "item", "lb_num_floor", count, nullptr, {"ico_employee", "btn_get"}},
            {"getFriend.csb", "item", "lb_name_0_1_0", count, nullptr, {"ico_employee", "btn_get"}},
            {"topOfFriends.csb", "floor", "lb_num", count, nullptr, {}},
            {"warehouse.csb", "root", "lb_num_wareLevel", levels, nullptr, besideNextLevel},
            {"warehouse.csb", "root", "lb_num_wareMax", storages, nullptr, besideNextLevel},
            {"warehouse.csb", "root", "lb_num_wareSpeed", speeds, nullptr, besideNextLevel},
            {"warehouse.csb", "container_nextLeve", "lb_num_nextMax", storages, nullptr, {}},
            {"warehouse.csb", "container_nextLeve", "lb_num_nextSpeed", speeds, nullptr, {}},
            {"warehouse.csb", "root", "lb_num_numerator1", held, nullptr, {"lb_num_dinominator1"}},
            {"warehouse.csb",
             "root",
             "lb_num_numerator2",
             held,
             nullptr,
             {"lb_num_dinominator1", "lb_num_dinominator2"}},
            {"warehouse.csb",
             "root",
             "lb_num_numerator3",
             held,
             nullptr,
             {"lb_num_dinominator2", "lb_num_dinominator3"}},
            {"warehouse.csb", "root", "lb_num_dinominator1", asks, nullptr, {"lb_num_numerator1", "lb_num_numerator2"}},
            {"warehouse.csb", "root", "lb_num_dinominator2", asks, nullptr, {"lb_num_numerator2", "lb_num_numerator3"}},
            {"warehouse.csb", "root", "lb_num_dinominator3", asks, nullptr, {"lb_num_numerator3"}},
            {"mainUI.csb", "bottom", "lb_num_coin", gold, "coin", {"ico_coin"}},
            {"mainUI.csb", "bottom", "lb_num_diamond", shortened, "diamond", {"ico_diamond", "mark_free"}},
            {"mainUI.csb", "top", "lb_num_goods", goods, "bar_goods", {"ico_goods", "btn_goods", "ico_up"}},
            {"pit.csb", "container_power", "lb_num_coin", shortened, nullptr, {"lb_num_diamond"}},
            {"pit.csb", "container_power", "lb_num_diamond", shortened, nullptr, {"lb_num_coin", "btn_add"}},
        };
        // Where a label shows a count, as the box sets it, on the screen: a label of a set size
        // keeps its room, which the count, its font shrunk as the game shrinks it, must fit (else
        // "cramped" says why); any other label is the count's size around its anchor.
        auto onScreen = [](const engine::Node& space, const engine::Rect& r) {
            const engine::Vec2 a = space.toWorld(r.origin);
            const engine::Vec2 b = space.toWorld({r.maxX(), r.maxY()});
            return engine::Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
        };
        auto area = [&](const engine::Node& node) { return onScreen(node, {{0, 0}, node.contentSize()}); };
        auto shown = [&](engine::ui::Text& label, const std::string& text, float layoutFont, std::string& cramped) {
            if (label.isFixedSize()) ViewHelper::setCountTxt(&label, text, layoutFont);
            else label.setText(text);
            const engine::Size need = dynamic_cast<engine::ui::BitmapText*>(&label)
                                          ? label.contentSize()
                                          : engine::text::ttfSize(text, label.fontSize());
            if (label.isFixedSize()) {
                const engine::Size room = label.contentSize();
                if (need.width > room.width || need.height > room.height)
                    cramped = "measures " + std::to_string(need.width) + " x " + std::to_string(need.height) + " in " +
                              std::to_string(room.width) + " x " + std::to_string(room.height);
                return area(label);
            }
            const engine::Vec2 at = label.position();
            const engine::Vec2 a = label.anchor();
            return onScreen(*label.parent(), {{at.x - a.x * need.width, at.y - a.y * need.height}, need});
        };
        for (const CountPlacement& p : placements) {
            SCOPED_TRACE(std::string(p.layout) + " " + p.holder + "/" + p.widget);
            auto root = layout(p.layout);
            ASSERT_TRUE(root);
            engine::Node* holder = root->name() == p.holder ? root.get() : engine::findByName(root.get(), p.holder);
            ASSERT_NE(holder, nullptr);
            auto* label = dynamic_cast<engine::ui::Text*>(engine::findByName(holder, p.widget));
            ASSERT_NE(label, nullptr);
            engine::Node* parent = label->parent();
            ASSERT_NE(parent, nullptr);
            // A name near the label: its parent itself (the icon it labels), a sibling, or the row.
            auto near = [&](const char* name) -> engine::Node* {
                if (parent->name() == name) return parent;
                if (engine::Node* sibling = parent->childByName(name)) return sibling;
                return holder->name() == name ? holder : nullptr;
            };
            // A neighbour that is a count of this table stands at its widest, any other as laid out.
            std::vector<std::pair<std::string, engine::Rect>> neighbours;
            for (const char* name : p.clearOf) {
                engine::Node* neighbour = near(name);
                ASSERT_NE(neighbour, nullptr) << name;
                engine::Rect widest = area(*neighbour);
                auto* count = dynamic_cast<engine::ui::Text*>(neighbour);
                for (const CountPlacement& other : placements) {
                    if (!count || std::string(other.layout) != p.layout || name != std::string(other.widget)) continue;
                    const float font = count->fontSize();
                    for (const std::string& text : other.texts) {
                        std::string ignored;
                        const engine::Rect r = shown(*count, text, font, ignored);
                        if (r.size.width > widest.size.width) widest = r;
                    }
                }
                neighbours.emplace_back(name, widest);
            }
            engine::Rect frame = area(*parent);
            bool alongBar = false;
            if (p.inside) {
                engine::Node* around = near(p.inside);
                ASSERT_NE(around, nullptr) << p.inside;
                frame = area(*around);
                // A count over a bar labels it from above: it keeps within the bar's width.
                alongBar = dynamic_cast<engine::ui::LoadingBar*>(around) != nullptr;
            }
            ASSERT_GT(frame.size.width, 0) << "no holder with a size to fit";
            ASSERT_FALSE(p.texts.empty());
            const float layoutFont = label->fontSize();
            for (const std::string& text : p.texts) {
                std::string cramped;
                const engine::Rect r = shown(*label, text, layoutFont, cramped);
                EXPECT_TRUE(cramped.empty()) << text << " " << cramped;
                EXPECT_TRUE(r.minX() >= frame.minX() && r.maxX() <= frame.maxX() &&
                            (alongBar || (r.minY() >= frame.minY() && r.maxY() <= frame.maxY())))
                    << text << " spans x " << r.minX() << " to " << r.maxX() << ", y " << r.minY() << " to " << r.maxY()
                    << " in x " << frame.minX() << " to " << frame.maxX() << ", y " << frame.minY() << " to "
                    << frame.maxY();
                for (const auto& [name, around] : neighbours)
                    EXPECT_FALSE(overlaps(r, around)) << text << " runs into \"" << name << "\"";
            }
        }
    }
    Configures::clear();
}

// A player's or a friend's name is typed text of any script, so every label that shows one has a
// size of its own and the name is cut to it at a whole character. The names are the widest the
// name checks let through: 64 bytes of two-byte letters advance one full size each, as wide as 64
// ASCII capitals. Layouts are shared by both languages, and so are the names.
TEST_F(TextFit, EveryPlayerNameFitsItsLabel) {
    const std::size_t longest = UserInfo::kMaxNameBytes;
    std::string cyrillic, han;
    while (cyrillic.size() + 2 <= longest) cyrillic += "\u0436";
    while (han.size() + 3 <= longest) han += "\u4e2d";
    han.resize(longest, 'W');
    const std::vector<std::string> names{std::string(longest, 'W'), cyrillic, han, "Ann"};

    struct NameLabel {
        const char* layout;
        const char* holder;
    } labels[] = {
        {"imformationOfPerson.csb", "root"},  // the player's own profile
        {"FindImformation.csb", "root"},      // a friend's detail
        {"stroll.csb", "item"},               // the random players' rows
        {"topOfFriends.csb", "floor"},        // the friends' ranking street
        {"minerManage.csb", "case1"},         // a friend working the mine
        {"getFriend.csb", "item"},            // a friend to hire for it
    };
    for (const NameLabel& l : labels) {
        SCOPED_TRACE(std::string(l.layout) + " " + l.holder);
        auto root = layout(l.layout);
        ASSERT_TRUE(root);
        engine::Node* holder = engine::findByName(root.get(), l.holder);
        ASSERT_NE(holder, nullptr);
        auto* label = dynamic_cast<engine::ui::Text*>(engine::findByName(holder, "lb_name"));
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->isFixedSize()) << "a name label needs a size to cut the name to";
        for (const std::string& name : names) {
            ViewHelper::setPlayerNameTxt(label, name);
            const std::string& shown = label->text();
            const std::string why = misfit(*label, shown, false);
            EXPECT_TRUE(why.empty()) << why << ": " << shown;
            if (engine::text::ttfSize(name, label->fontSize()).width <= label->contentSize().width) {
                EXPECT_EQ(shown, name);
                continue;
            }
            const std::string cut = ViewHelper::kNameCut;
            ASSERT_GT(shown.size(), cut.size()) << "nothing of " << name << " is left";
            ASSERT_EQ(shown.substr(shown.size() - cut.size()), cut) << shown;
            const std::string kept = shown.substr(0, shown.size() - cut.size());
            EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << shown;
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80)
                << "cut inside a character: " << shown;
        }
    }
}

}  // namespace
