#pragma once

#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/ui/Widgets.h"

class ResidentCfg;

// Static helpers shared by the views and boxes of every subsystem.
class ViewHelper {
public:
    using ClickCallback = std::function<void(engine::ui::Widget*)>;

    static engine::Sprite* getBoxFloorNameView(unsigned long floorId);
    static engine::Sprite* getMaterialIcon(int materialId, bool grey);
    static engine::Sprite* getFloorImg(int floorId);
    static engine::Sprite* getIndustryIcon(int industry);
    static engine::Sprite* getElevatorImg(int id);
    static engine::Sprite* getBuffIcon(int id);
    static engine::Sprite* getDiamondIcon(int id);

    static void setGreyEffect(engine::Node* node);

    static engine::ui::Widget* cloneWidget(engine::ui::Widget* widget);
    static void cloneWidgetTxtClolor(engine::ui::Widget* clone, engine::ui::Widget* source);
    static void printChildName(engine::Node* widget);

    // Takes the resident's record (the residents' own type, which the framework does not see).
    template <class Resident>
    static void setResidentNameTxt(engine::ui::Text* text, const Resident* resident) {
        setResidentNameTxt(text, *resident->getResidentCfg());
    }
    static void setResidentNameTxt(engine::ui::Text* text, const ResidentCfg& cfg);
    // A player's or friend's name: a label of a set size shows as much of it as fits, cut at a
    // whole character and ended with kNameCut; any other label shows it whole.
    static void setPlayerNameTxt(engine::ui::Text* text, const std::string& name);
    static constexpr const char* kNameCut = "...";
    // A count is shown whole: a label of a set size takes the largest font up to fontSize at which
    // the count fits it; any other label shows it at fontSize.
    static void setCountTxt(engine::ui::Text* text, const std::string& count, float fontSize);

    static void btnAddClickEventListener(engine::ui::Widget* widget, const ClickCallback& callback, const char* sound,
                                         bool pressedAction);

    static void changeParent(engine::Node* node, engine::Node* parent, int z);
    static void setScaleActionWithPosition(engine::Node* node, engine::Vec2 pivot, float duration, engine::Vec2 scale,
                                           const std::function<void()>& callback);
    static engine::Rect getNodeWorldRect(engine::Node* node);
    static engine::Node* getChildByName(engine::Node* node, const std::string& name);

    // A whole image file as a node; null when the file is missing.
    static engine::Sprite* imageByPattern(const char* pattern, long id);
};

// A screen-sized node that can render a blurred copy of the scene and UI layers.
class BlurBg : public engine::Node {
public:
    static BlurBg* create() { return engine::create<BlurBg>(); }
    const char* typeName() const override { return "BlurBg"; }
    void update(float dt) override;
};
