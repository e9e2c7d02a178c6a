/*
 * Prepares everything the avatar boxes need and offers helpers to open a box, script the random
 * draws and read what its slots show. Set-up goes from the base fixture through registration and
 * resources to the tutorial's model and then its controller; tear-down closes the boxes first and
 * ends with the base. The lookup helpers answer null, false or an empty string when something is
 * missing, so a test can compare without checking each step.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "engine/Armature.h"
#include "engine/Random.h"
#include "engine/SpriteFrames.h"
#include "engine/ui/Widgets.h"
#include "framework/AppDelegate.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/ProgressRegistry.h"
#include "residents/views/ResidentView.h"
#include "residents/views/ResidentViewPool.h"
#include "tests/player_views/PlayerViewsFixture.h"

// The player's views and the tutorial's links registered over the new-game models, with a fresh
// tutorial model and controller and the resident armatures loaded.
class AvatarBoxesTest : public PlayerViewsTest {
protected:
    void SetUp() override {
        PlayerViewsTest::SetUp();
        registerProgress();
        ResolutionManager::getInstance()->designIndex = 1;
        // The figures are built from these armatures, so a file that fails to load stops the test
        // here, by name.
        for (const char* file : {"resident/10001.ExportJson", "resident/20001.ExportJson", "resident/30004.ExportJson"})
            ASSERT_TRUE(engine::Armatures::load(file)) << file;
        ASSERT_TRUE(engine::SpriteFrames::instance().addSheet("resident/resident_batch.plist",
                                                              "resident/resident_batch.pvr.ccz"));
        // The model comes before the controller that works on it, and is filled from the
        // configuration the base fixture has loaded.
        Models::guide = new GuideInfo();
        Models::guide->initWithConfigure();
        tutorial.create(Controllers::guide);
    }
    void TearDown() override {
        // Boxes go while the controller and the residents they show still exist.
        GameView::getInstance()->removeAllBox();
        tutorial.clear();
        delete Models::guide;
        // Cleared so that no later test meets the deleted model.
        Models::guide = nullptr;
        ResidentViewPool::getInstance()->releaseAll();
        PlayerViewsTest::TearDown();
    }

    // Let go of before the tutorial's model, which it reads.
    OwnedControllers tutorial;

public:
    // Gives null when no box opened or when it is of another type than asked for.
    template <class T>
    T* show(int type) {
        return dynamic_cast<T*>(Controllers::box->showBox(static_cast<GameView::enum_BoxType>(type)));
    }
    // Replaces the random source as a whole, so draws left from an earlier script are dropped.
    static void script(std::vector<std::int64_t> values) {
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
    }
    // Throws for a gender without configured figures. The entries come in configured order, on
    // which the expected slots rest.
    static std::vector<SystemCfg::UserInitResidentCfg*>& starts(int gender) {
        return Configures::system->userInitResidentIds.at(static_cast<GenderType>(gender));
    }
    // The figure shown in an item, and the resident it stands for.
    static ResidentView* figureOf(engine::Node* item) {
        engine::Node* holder = seek(item, "ico_employee");
        // Exactly one child is required: an empty holder and one with a leftover figure both give
        // null.
        return holder && holder->childCount() == 1 ? dynamic_cast<ResidentView*>(holder->children()[0]) : nullptr;
    }
    static engine::ui::Widget* itemIn(engine::Node* box, const char* slot) {
        engine::Node* node = seek(box, slot);
        // The same rule for slots, so a slot that was not emptied before refilling is noticed.
        return node && node->childCount() == 1 ? dynamic_cast<engine::ui::Widget*>(node->children()[0]) : nullptr;
    }
    static ResidentInfo* residentIn(engine::Node* box, const char* slot) {
        engine::ui::Widget* item = itemIn(box, slot);
        // The item's user pointer is untyped, so this holds only for items that carry a resident.
        return item ? static_cast<ResidentInfo*>(item->userPointer()) : nullptr;
    }
    static bool shown(engine::Node* root, const char* name) {
        engine::Node* node = seek(root, name);
        // A node that doesn't exist counts as not shown.
        return node && node->isVisible();
    }
    // The text of the open notice box, or empty.
    static std::string notice() {
        BoxViewBase* box = GameView::getInstance()->getBoxByType(GameView::BOX_CONFIRM);
        auto* label = box ? seekAs<engine::ui::Text>(box, "txt_confirm") : nullptr;
        // Empty also when the box is open without text, so it can't prove alone that no box is
        // there.
        return label ? label->text() : std::string();
    }
};
