#pragma once

#include <string>

#include "commerce/boxes/CommerceBoxesRegistry.h"
#include "commerce/boxes/DailyRewardBoxView.h"
#include "commerce/boxes/GiftBox.h"
#include "commerce/boxes/StoreBox.h"
#include "engine/Input.h"
#include "engine/TestHooks.h"
#include "tests/commerce/CommerceFixture.h"

// The commerce fixture with the real mall, gift, prompt and daily boxes in place of its
// stand-ins, the layouts of the project's data and an avatar, so the mall offers decorations.
class BoxesTest : public CommerceFixture {
protected:
    void SetUp() override {
        // Registered ahead of the fixtures' stand-ins: the first registration of a type stays.
        registerCommerceBoxes();
        CommerceFixture::SetUp();
        auto& starts = Configures::system->userInitResidentIds;
        user().setProfile("Ada", starts.at(GenderType_Boy).front());
        Models::mall->initWithConfigure();
        java->clear();
    }
    void TearDown() override {
        GameView::getInstance()->removeAllBox();
        engine::Application::setLanguage("en");
        CommerceFixture::TearDown();
    }

    // The store answered: purchases go out as orders.
    void ready() {
        Controllers::mall->init([](int) {});
        pay->becomeReady();
    }
    template <class T>
    T* openBox(int type) const {
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    template <class T = engine::Node>
    static T* seek(engine::Node* root, const char* name) {
        return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
    }
    static bool visible(engine::Node* root, const char* name) {
        engine::Node* node = seek(root, name);
        return node && node->isVisible();
    }
    static std::string textOf(engine::Node* root, const char* name) {
        auto* label = seek<engine::ui::Text>(root, name);
        return label ? label->text() : "<none>";
    }
    // A finger down and up on the middle of the node, as the player taps it.
    static void press(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Vec2 p = node->toWorld({node->contentSize().width / 2, node->contentSize().height / 2});
        engine::Input::tap(p.x, p.y);
    }
};
