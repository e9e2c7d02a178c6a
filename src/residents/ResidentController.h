#pragma once

#include <vector>

#include "framework/ControllerBase.h"
#include "tower/ResidentInfo.h"
#include "tower/ResidentStaffing.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class HumanResourceInfo;
class ShopInfo;

// The player's actions on residents: recruitment, the resident and shop-chooser boxes, posts,
// firing and expelling. Residents change only through their models; money only through the
// payment path.
class ResidentController : public ControllerBase {
public:
    ResidentController() = default;

    void clickEmploy(BoxViewBase* box);
    void clickEmployType(BoxViewBase* box, EmployType type);
    void onEmployAnimationPlayed(BoxViewBase* box);
    void clickEmployResidents(BoxViewBase* box, const std::vector<int>& positions);
    void clickCancelEmploy(BoxViewBase* box);
    void clickResident(BoxViewBase* box, ResidentInfo* resident);
    void clickWorkList(BoxViewBase* box, ResidentInfo* resident);
    void clickSelectResidentToPostion(BoxViewBase* box, ShopInfo* shop, ShopWorkerPostion post);
    void setResidentWork(BoxViewBase* box, ResidentInfo* resident, ShopInfo* shop, ShopWorkerPostion post);
    void clickFireResident(BoxViewBase* box, ResidentInfo* resident);
    void clickExpelResident(BoxViewBase* box, ResidentInfo* resident);
    void clickShowAllResident();

    // The current resident while it is still a hired resident.
    ResidentInfo* getCurrentResident() const;

private:
    void generated(int boxId, EmployType type, unsigned long count);

    // By configuration id, the register's key: a load or an expulsion leaves nothing to point at.
    int _currentId = 0;
};

// The shop and house controllers' staffing, answered by the resident controller while it exists.
class ResidentControllerStaffing final : public ResidentStaffing {
public:
    void setResidentWork(BoxViewBase* box, ResidentInfo* resident, ShopInfo* shop, ShopWorkerPostion post) override;
    void clickEmploy(BoxViewBase* box) override;
};
