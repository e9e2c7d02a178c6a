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
    // The post of the shop floor with that uid.
    virtual void showBox(int shopUid, int post);

    int numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    // Every hired resident, ordered for the box's shop.
    std::vector<ResidentInfo*> sortResidentList() const;

    static const std::vector<std::string>& TABS();
    // The rows' residents; null for one no longer hired.
    std::vector<ResidentInfo*> getShown() const;
    // The box's shop while it is a shop of the loaded tower, else null.
    ShopInfo* getShop() const;
    int getPost() const { return _post; }

protected:
    void fillRow(engine::ui::Widget* row, int index) override;
    void onTabSelected(engine::ui::CheckBox* tab) override;

private:
    // The shop, or null with the box closed once the shop has gone.
    ShopInfo* shop();

    int _shopUid = 0;
    int _post = 0;
    // The rows' residents by configuration id.
    std::vector<int> _shown;
};
