#pragma once

#include <string>

#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/ViewHelper.h"
#include "tower/views/TowerFigures.h"

// Lookups and fills the tower's boxes make on their layouts: a widget missing from a layout is
// skipped, never dereferenced.
namespace boxwidgets {

template <typename T = engine::Node>
T* child(engine::Node* parent, const char* name) {
    return parent ? dynamic_cast<T*>(ViewHelper::getChildByName(parent, name)) : nullptr;
}

inline void showChild(engine::Node* parent, const char* name, bool on) {
    if (engine::Node* node = child(parent, name)) node->setVisible(on);
}

inline void setText(engine::Node* parent, const char* name, const std::string& text) {
    if (auto* label = child<engine::ui::Text>(parent, name)) label->setText(text);
}

inline void setBar(engine::Node* parent, const char* name, float percent) {
    if (auto* bar = child<engine::ui::LoadingBar>(parent, name)) bar->setPercent(percent);
}

// The holder loses what it held and gets the picture from its bottom-left corner, stretched in
// each direction to the holder's size.
inline void fillWithPicture(engine::Node* holder, engine::Sprite* picture) {
    if (!holder) return;
    holder->removeAllChildren();
    if (!picture) return;
    picture->setAnchor({0, 0});
    const engine::Size want = holder->contentSize();
    const engine::Size have = picture->contentSize();
    if (have.width > 0 && have.height > 0) picture->setScale(want.width / have.width, want.height / have.height);
    holder->addChild(picture);
}

// A resident's figure in a behaviour state; null while the residents' views are not installed.
inline engine::Node* residentFigure(ResidentInfo* resident, FigureState state) {
    TowerFigures& figures = TowerFiguresPort::get();
    engine::Node* view = figures.create(resident);
    if (view) figures.setState(view, state);
    return view;
}

}  // namespace boxwidgets
