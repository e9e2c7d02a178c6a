/*
 * Writes text into named widgets and puts resident figures into holders, doing nothing where the
 * widget, holder or profile is absent.
 */
#include "social/views/SocialViewFind.h"

#include "engine/ui/Widgets.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentView.h"

namespace socialviews {

void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = seek<engine::ui::Text>(root, name)) label->setText(text);
}

engine::Node* putFigure(engine::Node* holder, ProfileInfo* profile, int state, float scale) {
    if (!holder) return nullptr;
    // Emptying comes before the profile check, so a reused row whose new player has no profile
    // does not keep the previous player's figure.
    holder->removeAllChildren();
    if (!profile) return nullptr;
    // A copy: the snapshot that holds the profile goes with the next list refresh.
    auto* view = engine::create<ResidentView>(std::unique_ptr<ResidentInfo>(std::make_unique<ProfileInfo>(*profile)));
    if (!view) return nullptr;
    holder->addChild(view);
    view->entryState(state);
    if (scale != 1.0F) view->setScale(scale);
    return view;
}

}  // namespace socialviews
