#pragma once

#include <vector>

#include "engine/ui/ScrollView.h"
#include "framework/BoxViewBase.h"

class ResidentInfo;

// The candidates box (1013): the pending candidates, each ticked to hire at first, and the beds.
class EmployResultBox : public BoxViewBase {
public:
    static EmployResultBox* create() { return engine::create<EmployResultBox>(); }
    const char* typeName() const override { return "EmployResultBox"; }
    bool init() override;

    void showBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void onItemClick(engine::ui::Widget* sender);
    virtual void onBtnClick(engine::ui::Widget* sender);

    // The tags of the ticked rows, in list order.
    std::vector<int> getTickedPositions() const;
    engine::ui::ListView* getList() const { return _list; }

private:
    void fillRow(engine::ui::Widget* row, ResidentInfo* candidate);
    void updateBeds();

    engine::Node* _root = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::ui::ListView* _list = nullptr;
};
