#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"

// View constants shared by every view: quality colours, the shortfall red, floor layout
// fractions and the avatar's bone names by dress type.
namespace ViewConfig {

enum enum_ResidentColorType : int {
    RESIDENT_COLOR_1 = 1,
    RESIDENT_COLOR_2 = 2,
    RESIDENT_COLOR_3 = 3,
    RESIDENT_COLOR_4 = 4,
    RESIDENT_COLOR_5 = 5,
    RESIDENT_COLOR_6 = 6,
};

enum enum_ResidentBoneType : int {
    BONE_HAIR = 0,
    BONE_EYES = 1,
    BONE_MOUTH = 2,
    BONE_GLASSES = 3,
    BONE_CLOTHES = 4,
    BONE_PANTS = 5,
    BONE_SHOES = 6,
    BONE_NONE = 7,
};

const std::map<enum_ResidentColorType, engine::Colour>& RESIDENT_COLOR();
extern const engine::Colour COLOR_SHORTFALL;
const std::map<enum_ResidentBoneType, std::vector<std::string>>& RESIDENT_BONES();

// Points inside a floor view, as fractions of its width and height.
extern const engine::Vec2 FLOOR_BAR_POS;
extern const engine::Vec2 FLOOR_NAME_POS;
extern const engine::Vec2 FLOOR_NUMBER_POS;
extern const engine::Vec2 FLOOR_STATUS_POS;
extern const engine::Vec2 FLOOR_RESIDENT_POS;
extern const engine::Vec2 SHOP_DREAM_STAR_OFFSET;
extern const engine::Vec2 SHOP_MARK_POS;
extern const engine::Vec2 SHOP_MATERIAL_POS;
extern const engine::Vec2 SHOP_SALE_START_POS;
extern const engine::Vec2 SHOP_GOLD_EFFECT_POS;

}  // namespace ViewConfig
