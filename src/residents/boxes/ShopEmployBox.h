#pragma once

#include <string>
#include <vector>

#include "residents/boxes/ResidentTableBox.h"

class ResidentInfo;
class ShopInfo;

// The shop-post box (1008): every resident, sorted for one post of one shop and filtered by
// dream industry; a touched row puts that resident on the post.
class ShopEmployBox : public ResidentTableBox {
public:
    static ShopEmployBox* create() { return engine::create<ShopEmployBox>(); }
    const char* typeName() const override { return "ShopEmployBox"; }
    bool init() override;

    using BoxViewBase::showBox;
    virtual void showBox(ShopInfo* shop, int post);

    int numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    // Every hired resident, ordered for the box's shop.
    std::vector<ResidentInfo*> sortResidentList() const;

    static const std::vector<std::string> TABS;
    const std::vector<ResidentInfo*>& getShown() const { return _shown; }
    ShopInfo* getShop() const { return _shop; }
    int getPost() const { return _post; }

protected:
    void fillRow(engine::ui::Widget* row, int index) override;
    void onTabSelected(engine::ui::CheckBox* tab) override;

private:
    ShopInfo* _shop = nullptr;
    int _post = 0;
    std::vector<ResidentInfo*> _shown;
};
