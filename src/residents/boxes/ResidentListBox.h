#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "residents/boxes/ResidentTableBox.h"

class ResidentInfo;

// The all-residents box (1009): every hired resident, filtered by dream industry, idle ones first
// and then by level in either direction, with the beds taken.
class ResidentListBox : public ResidentTableBox {
public:
    static ResidentListBox* create() { return engine::create<ResidentListBox>(); }
    const char* typeName() const override { return "ResidentListBox"; }
    bool init() override;
    void showBox() override;

    int numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    virtual void onBtnClick(engine::ui::Widget* sender);
    void onCheckboxClick(engine::ui::CheckBox* tab, bool direction);
    static std::list<ResidentInfo*> sortResidentList(const std::map<int, std::unique_ptr<ResidentInfo>>& registered,
                                                     bool direction);
    void updateBedProgress();

    // The filter tabs in wiring order.
    static const std::vector<std::string>& TABS();

    const std::vector<ResidentInfo*>& getShown() const { return _shown; }
    bool getDirection() const { return _direction; }

protected:
    void fillRow(engine::ui::Widget* row, int index) override;
    void onTabSelected(engine::ui::CheckBox* tab) override { onCheckboxClick(tab, true); }

private:
    void refresh();

    bool _direction = true;
    std::vector<ResidentInfo*> _shown;
    engine::ui::LoadingBar* _bedBar = nullptr;
    engine::ui::Text* _bedLabel = nullptr;
};
