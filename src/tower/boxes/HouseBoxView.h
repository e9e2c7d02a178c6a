#pragma once

#include <map>
#include <string>

#include "engine/ui/ScrollView.h"
#include "framework/BoxViewBase.h"

class HouseInfo;
class ResidentInfo;

// A house floor's box (1005): its beds with their residents, the empty beds and buying one
// more, with redecorating, moving and recruiting. Follows the house and the residents.
class HouseBoxView : public BoxViewBase {
public:
    static HouseBoxView* create() { return engine::create<HouseBoxView>(); }
    const char* typeName() const override { return "HouseBoxView"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;

    using BoxViewBase::showBox;
    // The house floor with that uid.
    virtual void showBox(int floorUid);

    void onBtnClick(engine::ui::Widget* sender);
    void onItemClick(engine::ui::Widget* item);
    void updateListView();
    void updateExpendBtn();
    void onHREvent();

    static constexpr int kHintTag = 100;
    engine::ui::ListView* getList() const { return _list; }

private:
    engine::ui::Widget* getNormalItem(ResidentInfo* resident);
    // The house, or null with the box closed once the house has gone.
    HouseInfo* house();

    int _houseUid = 0;
    engine::ui::ListView* _list = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::ui::Widget* _itemFree = nullptr;
    engine::ui::Widget* _expand = nullptr;
    engine::ui::Widget* _expandFree = nullptr;
    engine::Node* _title = nullptr;
    engine::ui::Widget* _expandItem = nullptr;
    bool _adsExpand = false;
};
