/*
 * Implements two prompts built from layouts. The gift box fits its picture and price to the
 * player's data each time it is shown, and passes a purchase click on to the mall controller. The
 * recharge prompt holds a text and two callbacks supplied by whoever shows it, and its buttons do
 * nothing but run them.
 */
#include "commerce/boxes/GiftBox.h"

#include "commerce/MallController.h"
#include "commerce/boxes/StoreBox.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/WaitingBox.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"

namespace {

const char* const kGiftLayout = "gift.csb";

template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

}  // namespace

bool GiftBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot(kGiftLayout);
    if (!_widgetRoot) return false;
    initCloseBtn();
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    // A layout without this button still opens; the box then merely has nothing to buy with.
    if (auto* buy = seek<engine::ui::Widget>(root, "btn_buy"))
        btnAddClickEventListener(
            buy, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    return true;
}

void GiftBox::showBox() {
    // The box opens no waiting overlay of its own, so it closes none: one that is up belongs to a
    // request still on the way (its purchase's wait is the mall's to close).
    BoxViewBase::showBox();
    // Done on each showing rather than in init(), so the current profile and price are used.
    updateDressContainer();
}

// Each lookup tolerates a missing link: without a user, profile or resident record, sex stays 0
// and is compared like any other value. If there is no novice record, the price text stays as the
// layout has it.
void GiftBox::updateDressContainer() {
    engine::Node* root = seek(_widgetRoot, "root");
    ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
    const ResidentCfg* cfg = profile ? profile->getResidentCfg() : nullptr;
    const int sex = cfg ? cfg->sex : 0;
    if (engine::Node* man = seek(root, "gift_man")) man->setVisible(sex == GenderType_Boy);
    if (engine::Node* woman = seek(root, "gift_woman")) woman->setVisible(sex == GenderType_Girl);
    IAPPointCfg* novice = Configures::iap ? Configures::iap->novice : nullptr;
    if (auto* price = seek<engine::ui::Text>(root, "txt_price"); price && novice)
        price->setText(StoreBoxScrollView::priceText(*novice));
}

void GiftBox::onBtnClick(engine::ui::Widget* widget) {
    if (!widget || widget->name() != "btn_buy") return;
    // The box passes itself along and stays open here; nothing in this handler closes it.
    if (Controllers::mall) Controllers::mall->clickNoviceGift(this);
}

void GiftBox::onCloseClick(engine::ui::Widget*) {
    // Closing goes through the box controller, not straight to closeBox(), and without a
    // controller the click has no effect.
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Unlike the gift box, this one sets up no close button, so init() wires just OK and cancel.
bool RechargeTipsBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("recharge.csb");
    if (!_widgetRoot) return false;
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    _confirmText = seek<engine::ui::Text>(root, "txt_confirm");
    // Clears the layout's own text, so it cannot appear before showBox() supplies the real one.
    if (_confirmText) _confirmText->setText("");
    if (auto* ok = seek<engine::ui::Widget>(root, "btn_buy"))
        btnAddClickEventListener(
            ok, [this](engine::ui::Widget* sender) { onOkClick(sender); }, "btn_normal", true);
    if (auto* cancel = seek<engine::ui::Widget>(root, "btn_cancel"))
        btnAddClickEventListener(
            cancel, [this](engine::ui::Widget* sender) { onCancelClick(sender); }, "btn_normal", true);
    return true;
}

// Each showing replaces both callbacks and the text, so nothing from an earlier showing remains.
// Either callback may be empty, and its button then does nothing.
void RechargeTipsBox::showBox(const std::string& text, const BoxCallback& ok, const BoxCallback& cancel) {
    BoxViewBase::showBox();
    _ok = ok;
    _cancel = cancel;
    if (_confirmText) _confirmText->setText(text);
}

void RechargeTipsBox::onOkClick(engine::ui::Widget*) {
    // The call-back may close and so destroy this box.
    BoxCallback ok = _ok;
    if (ok) ok(nullptr);
}

void RechargeTipsBox::onCancelClick(engine::ui::Widget*) {
    // Copied for the same reason as in onOkClick(). Cancel does not close the box either; that is
    // left to the callback.
    BoxCallback cancel = _cancel;
    if (cancel) cancel(nullptr);
}
