#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/BoxViewBase.h"

struct CollectedDecorationInfo;
class DecorateCfg;
class ResidentView;

namespace engine::ui {
class CheckBox;
class PageView;
class Widget;
}  // namespace engine::ui

// Puts collected decorations on the avatar, one per decoration type, on a preview figure with the
// bonuses the preview set gives; saving hands the set to the user controller.
class ChangeDressBox : public BoxViewBase {
public:
    static constexpr int kSlotsPerPage = 8;
    static constexpr int kDotGap = 5;

    static const std::vector<std::pair<std::string, int>>& tabs();
    static const std::vector<std::string>& pageSlots();
    static const std::vector<std::string>& bonusHolders();
    static const std::map<int, std::string>& bonusTemplates();
    // What an item shows for a decoration's bonus ("-5%", "+3").
    static std::string itemBonusText(const DecorateCfg& decoration);

    static ChangeDressBox* create() { return engine::create<ChangeDressBox>(); }
    const char* typeName() const override { return "ChangeDressBox"; }
    bool init() override;
    void showBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;

    const std::vector<int>& getPreviewBones() const { return _bones; }
    const std::map<int, DecorateCfg*>& getPreviewDecorations() const { return _worn; }
    // The avatar's current records of the shown decorations.
    std::vector<CollectedDecorationInfo*> getShownDecorations() const;
    engine::ui::PageView* getPageView() const { return _pageView; }
    engine::ui::CheckBox* getSelectedTab() const { return _selectedTab; }
    engine::ui::Widget* getSelectedItem() const { return _selectedItem; }
    ResidentView* getPreviewFigure() const { return _figure; }
    engine::Node* getRoot() const { return _root; }

    void onTabClick(engine::ui::CheckBox* tab);
    // An empty slot does nothing; a decoration goes on the preview.
    void onItemClick(engine::ui::Widget* item);

private:
    void rebuildPages();
    engine::ui::Widget* makeItem(CollectedDecorationInfo* decoration, int index);
    void updatePageDots();
    void updateFigure();
    void updateBonuses();
    bool isPreviewWorn(const DecorateCfg* decoration) const;

    engine::Node* _root = nullptr;
    // The layout's templates, held before any clone of theirs shares their names.
    engine::ui::PageView* _listTemplate = nullptr;
    engine::ui::Widget* _pageTemplate = nullptr;
    engine::ui::Widget* _itemTemplate = nullptr;
    engine::ui::Widget* _dotTemplate = nullptr;
    engine::Node* _dots = nullptr;
    engine::Node* _figureHolder = nullptr;
    engine::ui::CheckBox* _selectedTab = nullptr;
    // Decoration ids: a new figure replaces the avatar's profile and its records while the box
    // may be open (the notice at the fifth floor opens the figure choice). The items hold their
    // decoration's configuration, never the record.
    std::vector<int> _shown;
    std::vector<int> _bones;
    std::map<int, DecorateCfg*> _worn;
    ResidentView* _figure = nullptr;
    engine::ui::Widget* _selectedItem = nullptr;
    engine::ui::PageView* _pageView = nullptr;
};
