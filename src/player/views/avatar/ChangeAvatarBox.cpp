/*
 * Lets the player edit the name, gender and figure of an existing profile. showBox loads the
 * current values, and selecting the gender's check box leads to onGender, which gets figures from
 * the AvatarChoices port and fills the slots. The confirm button hands the name and figure to the
 * user controller.
 */
#include "player/views/avatar/ChangeAvatarBox.h"

#include <algorithm>

#include "config/ResidentCfg.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "player/views/ViewFind.h"
#include "player/views/avatar/AvatarChoices.h"

using playerviews::seek;

namespace {
ProfileInfo* avatar() { return Models::user ? Models::user->getProfile() : nullptr; }
}  // namespace

const std::vector<std::string>& ChangeAvatarBox::slotNames() const {
    static const std::vector<std::string> slots = {"point1", "point2", "point3"};
    return slots;
}

bool ChangeAvatarBox::init() {
    if (!AvatarBoxBase::init()) return false;
    btnAddClickEventListener(
        seek<engine::ui::Widget>(_root, "btn_back"),
        [this](engine::ui::Widget*) {
        if (Controllers::box) Controllers::box->closeBox(this);
        },
        "btn_normal", true);
    return true;
}

void ChangeAvatarBox::showBox() {
    BoxViewBase::showBox();
    ProfileInfo* profile = avatar();
    setName(profile ? profile->getName() : std::string());
    const ResidentCfg* cfg = profile ? profile->getCfg() : nullptr;
    // Falls back to the boy's box without a profile or config; this call also fills the slots,
    // through onGender.
    selectCheckBox(checkBoxOf(cfg && cfg->sex == GenderType_Girl ? GenderType_Girl : GenderType_Boy));
}

void ChangeAvatarBox::onGender(GenderType gender) {
    std::optional<std::vector<ResidentInfo*>> starts = AvatarChoicesPort::get().startingFigures(gender);
    if (!starts) return;
    std::vector<ResidentInfo*> residents = std::move(*starts);
    ProfileInfo* profile = avatar();
    const ResidentCfg* cfg = profile ? profile->getCfg() : nullptr;
    if (cfg && cfg->sex == static_cast<int>(gender)) {
        // The avatar stands in for the starting figure it was made from.
        auto same = std::find_if(residents.begin(), residents.end(),
                                 [cfg](ResidentInfo* r) { return r && r->getCfg() == cfg; });
        if (same != residents.end()) residents.erase(same);
        // Placed first so that setResidentView selects it. With figures A, B, C and an avatar
        // sharing B's config, the list becomes avatar, A, C.
        residents.insert(residents.begin(), profile);
    }
    setResidentView(residents);
}

void ChangeAvatarBox::onRandomClick() {
    if (std::optional<std::string> name = AvatarChoicesPort::get().randomName()) setName(*name);
}

void ChangeAvatarBox::onSureClick() {
    ResidentInfo* figure = getSelectedResident();
    // The current avatar is passed on as null, just like an empty selection, so a non-null figure
    // is always a different one.
    if (figure && figure == static_cast<ResidentInfo*>(avatar())) figure = nullptr;
    if (Controllers::user) Controllers::user->clickChangeProfile(this, _name, figure);
}
