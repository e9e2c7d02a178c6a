/*
 * Gathers the node work that views share: finding numbered images, fitting text into labels,
 * wiring clicks, moving and scaling nodes, and drawing a blurred background. The image getters all
 * go through imageByPattern, which builds a file name and looks it up before making a sprite. The
 * grey effect and the blur both get their shader from programFromFile, but the grey program is
 * kept in the program cache while the blur program is loaded anew on each update. Most helpers
 * accept a null node and then do nothing.
 */
#include "framework/ViewHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/CheckedMap.h"
#include "config/ResidentCfg.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "framework/GameMusic.h"
#include "framework/Utils.h"
#include "framework/ViewConfig.h"

namespace {
// Formats twice: the first pass writes nothing and returns the length, the second fills a string
// of that length. The pattern must take exactly one long, so %ld, because id is passed as such.
std::string formatName(const char* pattern, long id) {
    const int size = std::snprintf(nullptr, 0, pattern, id);
    if (size <= 0) return {};
    std::string name(static_cast<std::size_t>(size), '\0');
    // The extra 1 is for the terminating null, which std::string already has room for behind its
    // characters.
    std::snprintf(name.data(), name.size() + 1, pattern, id);
    return name;
}

// Joins the fragment source from the file with the engine's stock vertex shader. A missing file is
// logged and gives null, which callers must check.
engine::ShaderProgram* programFromFile(const std::string& file) {
    auto& files = engine::Files::instance();
    std::string path = files.fullPath(file);
    if (path.empty()) {
        engine::logTag(engine::LogLevel::Warn, "view", "shader %s not found", file.c_str());
        return nullptr;
    }
    std::string source = files.readText(path);
    return engine::ShaderProgram::create(engine::shaders::kTexturedColouredNoMvpVertex, source);
}
}  // namespace

// With "stuff/stuff_%ld.png" and 12 the file looked for is "stuff/stuff_12.png". Callers must
// expect null for an id that has no image.
engine::Sprite* ViewHelper::imageByPattern(const char* pattern, long id) {
    std::string name = formatName(pattern, id);
    if (engine::Files::instance().fullPath(name).empty()) return nullptr;
    return engine::Sprite::create(name);
}

engine::Sprite* ViewHelper::getBoxFloorNameView(unsigned long floorId) {
    return imageByPattern("floor_box_name/floor_box_name_%ld.png", static_cast<long>(floorId));
}

engine::Sprite* ViewHelper::getMaterialIcon(int materialId, bool grey) {
    engine::Sprite* icon = imageByPattern("stuff/stuff_%ld.png", materialId);
    if (grey && icon) setGreyEffect(icon);
    return icon;
}

engine::Sprite* ViewHelper::getFloorImg(int floorId) { return imageByPattern("floors/floor_%ld.png", floorId); }

engine::Sprite* ViewHelper::getIndustryIcon(int industry) {
    return imageByPattern("other/industry_icon_%ld.png", industry);
}

engine::Sprite* ViewHelper::getElevatorImg(int id) { return imageByPattern("elevator/elevator_img_%ld.png", id); }

engine::Sprite* ViewHelper::getBuffIcon(int id) { return imageByPattern("other/buff%ld.png", id); }

engine::Sprite* ViewHelper::getDiamondIcon(int id) { return imageByPattern("other/diamond_icon_%ld.png", id); }

// The program is loaded on first use and shared by later calls through the cache. A failed load is
// not cached: the node keeps its look and the next call tries again.
void ViewHelper::setGreyEffect(engine::Node* node) {
    if (!node) return;
    auto& cache = engine::ProgramCache::instance();
    engine::ShaderProgram* program = cache.get("greyScale");
    if (!program) {
        program = programFromFile("shader/greyScale.fsh");
        if (!program) return;
        cache.add(program, "greyScale");
    }
    engine::setProgramState(node, engine::ProgramState::getOrCreate(program));
}

engine::ui::Widget* ViewHelper::cloneWidget(engine::ui::Widget* widget) {
    if (!widget) return nullptr;
    engine::ui::Widget* copy = widget->clone();
    if (copy) cloneWidgetTxtClolor(copy, widget);
    return copy;
}

// Walks both trees in step and pairs children by index, so it relies on the clone keeping the
// source's child order. Children beyond the shorter list are left alone, and a pair where either
// side is not a widget is skipped with everything below it.
void ViewHelper::cloneWidgetTxtClolor(engine::ui::Widget* clone, engine::ui::Widget* source) {
    if (!clone || !source) return;
    auto* cloneText = dynamic_cast<engine::ui::Text*>(clone);
    auto* sourceText = dynamic_cast<engine::ui::Text*>(source);
    if (cloneText && sourceText) cloneText->setTextColour(sourceText->textColour());
    const auto& cloneChildren = clone->children();
    const auto& sourceChildren = source->children();
    std::size_t n = std::min(cloneChildren.size(), sourceChildren.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto* c = dynamic_cast<engine::ui::Widget*>(cloneChildren[i]);
        auto* s = dynamic_cast<engine::ui::Widget*>(sourceChildren[i]);
        if (c && s) cloneWidgetTxtClolor(c, s);
    }
}

void ViewHelper::printChildName(engine::Node* widget) {
    if (!widget) return;
    for (engine::Node* child : widget->children()) printChildName(child);
}

// The level is used directly as the key of the colour table, which has entries for 1 to 6. The
// text must not be null.
void ViewHelper::setResidentNameTxt(engine::ui::Text* text, const ResidentCfg& cfg) {
    const auto colour = cfgAt(ViewConfig::RESIDENT_COLOR(), static_cast<ViewConfig::enum_ResidentColorType>(cfg.level));
    text->setText(cfg.name);
    text->setTextColour(colour);
}

void ViewHelper::setPlayerNameTxt(engine::ui::Text* text, const std::string& name) {
    if (!text) return;
    if (!text->isFixedSize()) {
        text->setText(name);
        return;
    }
    // Names are typed by players (up to 64 bytes, any script), so shrinking the font to fit
    // would leave a long one unreadable; the label keeps its size and the name is cut instead.
    const engine::Size room = text->contentSize();
    const float fontSize = text->fontSize();
    // Measures at the label's own font size and needs both width and height to fit.
    auto fits = [&](const std::string& shown) {
        const engine::Size size = engine::text::ttfSize(shown, fontSize);
        return size.width <= room.width && size.height <= room.height;
    };
    if (fits(name)) {
        text->setText(name);
        return;
    }
    std::string kept;
    // Each try is measured with the ending attached, so the final text still fits once it is
    // added. If not even one character fits, the ending is shown alone.
    for (const std::string& character : Utils::splitUTF8String(name)) {
        if (!fits(kept + character + kNameCut)) break;
        kept += character;
    }
    text->setText(kept + kNameCut);
}

void ViewHelper::setCountTxt(engine::ui::Text* text, const std::string& count, float fontSize) {
    if (!text) return;
    float size = fontSize;
    if (text->isFixedSize()) {
        // Text sizes grow in proportion to the font, so one division finds the size that fits;
        // whole sizes stay on the safe side of the rounding.
        const engine::Size room = text->contentSize();
        const engine::Size need = engine::text::ttfSize(count, fontSize);
        // Width and height each give a limit and the smaller one wins. At font 24, a count needing
        // 100 by 30 in a room of 80 by 20 gets 19.2 from the width and 16 from the height, so 16
        // is used.
        if (need.width > room.width) size = std::min(size, fontSize * room.width / need.width);
        if (need.height > room.height) size = std::min(size, fontSize * room.height / need.height);
        // Sizes under 1 are not rounded down, since that would make them 0.
        if (size < fontSize && size >= 1) size = std::floor(size);
    }
    text->setFontSize(size);
    text->setText(count);
}

// The handler keeps its own copies of the callback and the sound name, so the caller's string need
// not outlive this call. The callback is called without a test and must not be empty. A null sound
// means a silent click.
void ViewHelper::btnAddClickEventListener(engine::ui::Widget* widget, const ClickCallback& callback, const char* sound,
                                          bool pressedAction) {
    if (!widget) return;
    std::string name = sound ? sound : "";
    bool hasSound = sound != nullptr;
    widget->setClickHandler([callback, name, hasSound](engine::ui::Widget* sender) {
        if (hasSound) GameMusic::getInstance()->playSoundEffect(name.c_str(), false, 1.0F);
        callback(sender);
    });
    // The zoom is limited to buttons without children, even when pressedAction is true.
    if (auto* button = dynamic_cast<engine::ui::Button*>(widget))
        button->setZoomOnPress(pressedAction && button->children().empty());
}

// Keeps the node at the same world position under its new parent. A node that has no parent yet is
// left as it is, because there is no old space to convert from.
void ViewHelper::changeParent(engine::Node* node, engine::Node* parent, int z) {
    if (!node || !parent || !node->parent()) return;
    // Leaving the old parent may give up the last reference, so one is held until the new parent
    // has the node.
    engine::Retained<engine::Node> keep(node);
    engine::Vec2 world = node->parent()->toWorld(node->position());
    node->removeFromParent(false);
    parent->addChild(node, z);
    node->setPosition(parent->toLocal(world));
}

// Scales the node about the pivot, a point in its content coordinates, by moving it as it grows.
// With width 100, anchor 0.5, pivot 0 and scale 1 to 2, x moves by 50, so the left edge stays
// where it was.
void ViewHelper::setScaleActionWithPosition(engine::Node* node, engine::Vec2 pivot, float duration, engine::Vec2 scale,
                                            const std::function<void()>& callback) {
    if (!node) return;
    const engine::Size size = node->contentSize();
    const engine::Vec2 anchor = node->anchor();
    const engine::Vec2 pos = node->position();
    // The min and max keep the lower bound below the upper one for a negative size too, as
    // std::clamp requires.
    float px = std::clamp(pivot.x, std::min(size.width, 0.0F), std::max(size.width, 0.0F));
    float py = std::clamp(pivot.y, std::min(size.height, 0.0F), std::max(size.height, 0.0F));
    // w·(ax − px/w) written so that a node of zero size keeps its position.
    float x = (size.width * anchor.x - px) * (scale.x - node->scaleX()) + pos.x;
    float y = (size.height * anchor.y - py) * (scale.y - node->scaleY()) + pos.y;
    // Move and scale run together over the same time, and the callback comes after both. Without a
    // duration, the end state is set and the callback runs before this returns.
    if (duration > 0) {
        std::function<void()> done = callback;
        engine::runAction(node, engine::action::sequence(
                                    {engine::action::together({engine::action::moveTo(duration, {x, y}),
                                                               engine::action::scaleTo(duration, scale.x, scale.y)}),
                                     engine::action::call([done] {
                                         if (done) done();
                                     })}));
        return;
    }
    node->setPosition(x, y);
    node->setScale(scale.x, scale.y);
    if (callback) callback();
}

// The position is the anchor's, so the corner is found by stepping back: world 200, 100 with size
// 80 by 40 and anchor 0.5 starts at 160, 80. The size is the content size with no scale applied.
// The node must not be null.
engine::Rect ViewHelper::getNodeWorldRect(engine::Node* node) {
    const engine::Size size = node->contentSize();
    const engine::Vec2 anchor = node->anchor();
    engine::Vec2 world = node->parent() ? node->parent()->toWorld(node->position()) : node->position();
    return {{world.x - anchor.x * size.width, world.y - anchor.y * size.height}, size};
}

// Searches depth first and tests the node itself before its descendants, so with duplicate names
// the first one met on that walk is returned.
engine::Node* ViewHelper::getChildByName(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->name() == name) return node;
    for (engine::Node* child : node->treeChildren()) {
        if (engine::Node* found = getChildByName(child, name)) return found;
    }
    return nullptr;
}

// Works in two passes: the layers are drawn into a first texture, then a sprite of that texture is
// drawn through the blur shader into a second one, which becomes a child. A failure at any step
// returns before a child is added.
void BlurBg::update(float) {
    const engine::Size window = engine::Director::instance().windowSize();
    const int width = static_cast<int>(window.width);
    const int height = static_cast<int>(window.height);
    engine::Retained<engine::ShaderProgram> program(programFromFile("shader/blur_gassian.fsh"));
    if (!program) return;
    engine::ProgramState* state = engine::ProgramState::getOrCreate(program.get());
    auto* first = engine::RenderTexture::create(width, height, engine::RenderTexture::Format::RGBA8888, true);
    engine::Scene* running = engine::Director::instance().runningScene();
    if (!running || !first) return;
    engine::Node* sceneLayer = running->childByTag(10);
    engine::Node* uiLayer = running->childByTag(20);
    first->begin({0, 0, 0, 255}, 16, 8);
    // The scene layer is drawn first so that the UI layer lies over it; either may be absent.
    if (sceneLayer) first->visit(sceneLayer);
    if (uiLayer) first->visit(uiLayer);
    first->end();
    engine::Sprite* snapshot = engine::Sprite::fromTexture(first->sprite()->texture());
    if (!snapshot) return;
    state->setUniform("resolution", engine::Vec2{window.width, window.height});
    state->setUniform("blurRadius", 7.0F);
    state->setUniform("sampleNum", 7.0F);
    engine::setProgramState(snapshot, state);
    auto* second = engine::RenderTexture::create(width, height);
    if (!second) return;
    // The snapshot is not attached to a parent, so this reference keeps it alive while it is
    // drawn.
    engine::Retained<engine::Sprite> keep(snapshot);
    second->begin({0, 0, 0, 255});
    snapshot->setAnchor({0, 0});
    snapshot->setFlipY(true);
    second->visit(snapshot);
    second->end();
    addChild(second);
    second->setPosition(window.width / 2, window.height / 2);
}
