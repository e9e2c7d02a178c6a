#pragma once

#include "framework/Port.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class ResidentInfo;
class ShopInfo;

// What the shop and house controllers hand to the resident controller, which lives above the tower
// library: a chosen resident for a shop's post, and the house's recruitment button.
class ResidentStaffing {
public:
    virtual ~ResidentStaffing() = default;
    virtual void setResidentWork(BoxViewBase* box, ResidentInfo* resident, ShopInfo* shop, ShopWorkerPostion post) = 0;
    virtual void clickEmploy(BoxViewBase* box) = 0;
};

// Without the resident controller nobody is placed and no recruitment opens.
class NullResidentStaffing final : public ResidentStaffing {
public:
    void setResidentWork(BoxViewBase*, ResidentInfo*, ShopInfo*, ShopWorkerPostion) override {}
    void clickEmploy(BoxViewBase*) override {}
};

using ResidentStaffingPort = Port<ResidentStaffing, NullResidentStaffing>;
