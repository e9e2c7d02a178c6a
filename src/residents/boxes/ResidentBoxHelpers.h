#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/ui/Widgets.h"

class BoxViewBase;
class HumanResourceInfo;
class ResidentInfo;
class ResidentView;
class ShopInfo;

// Pieces the resident boxes share: their rows show the same stars, crowns, jobs and figures.
namespace residentbox {

template <class T = engine::ui::Widget>
T* find(engine::Node* parent, const char* name) {
    return parent ? engine::findByName<T>(parent, name) : nullptr;
}

HumanResourceInfo* hr();
// The hired resident of that configuration id, null once it is not (expelled, another tower).
ResidentInfo* hiredResident(int cfgId);
// The loaded tower's shop with that floor uid, null once it has gone.
ShopInfo* shopByUid(int uid);
const std::string& text(int id);
// stars x 100 / the star count that fills a bar, in single precision; 0 when no cap is set.
float starPercent(int stars);
void setStars(engine::ui::LoadingBar* bar, int stars);
// Empties the holder and puts the picture at its centre.
void placeCentred(engine::Node* holder, engine::Node* picture);
void setIndustryIcon(engine::Node* holder, int industry);
// The resident's shop: its industry icon and floor name; text 20001 when it has none.
void showWorkingJob(engine::Node* icon, engine::ui::Text* label, ResidentInfo* resident);
// Gold when the resident works in its dream job, else silver when in its dream industry.
void showCrowns(engine::Node* gold, engine::Node* silver, ResidentInfo* resident);
// Empties the holder and gives it a figure of the resident entered in the state.
ResidentView* addResidentView(engine::Node* holder, ResidentInfo* resident, int state, float scale);
// A resident's row of a list: figure, name, crowns, stars, dream job and working job. The
// silver crown's widget name differs between the layouts.
void fillResidentRow(engine::Node* row, ResidentInfo* resident, const char* silverCrown);
void closeBox(BoxViewBase* box);
// The name of a floor configuration; the data error when the id is unknown.
const std::string& floorName(int cfgId);
// The tabs of the resident and shop lists, one for every industry after "check_all".
const std::vector<std::string>& industryTabs();
// Dream industry of a tab (IndustryType): 0 for "check_all", which shows every one, and -1 for
// another name.
int tabIndustry(const std::string& tab);

}  // namespace residentbox
