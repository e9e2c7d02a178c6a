/*
 * Defines the shared view constants: two tables built inside functions, and plain values at
 * namespace scope. The tables come into being on the first call, so they can be read even while
 * other static objects are being set up, and later calls return the same map by reference.
 */
#include "framework/ViewConfig.h"

namespace ViewConfig {

const std::map<enum_ResidentColorType, engine::Colour>& RESIDENT_COLOR() {
    static const std::map<enum_ResidentColorType, engine::Colour> table = {
        {RESIDENT_COLOR_1, {133, 133, 133, 255}}, {RESIDENT_COLOR_2, {0, 205, 0, 255}},
        {RESIDENT_COLOR_3, {91, 145, 255, 255}},  {RESIDENT_COLOR_4, {153, 51, 255, 255}},
        {RESIDENT_COLOR_5, {255, 153, 0, 255}},   {RESIDENT_COLOR_6, {255, 51, 153, 255}},
    };
    return table;
}

// External linkage comes from the extern declaration in the header; without it, a const at
// namespace scope would be private to this source.
const engine::Colour COLOR_SHORTFALL = {255, 0, 0, 255};

const std::map<enum_ResidentBoneType, std::vector<std::string>>& RESIDENT_BONES() {
    static const std::map<enum_ResidentBoneType, std::vector<std::string>> table = {
        {BONE_HAIR,
         {"hair_F_1", "hair_F_2", "hair_F_3", "hair_F_4", "hair_F_5", "hair_F_6", "hair_F_7", "hair_F_8", "hair_hat",
          "hair_Back_1", "hair_Back_2", "hair_Back_3", "hair_Back_4", "hair_Back_5", "face", "hairpin"}},
        {BONE_EYES, {"eyebrow_L", "eyebrow_R", "eye_L", "eye_R", "eye_close_L", "eye_close_R", "eye_s_L", "eye_s_R"}},
        {BONE_MOUTH, {"mouth", "mouth_S", "mouth_T"}},
        {BONE_GLASSES, {"glasses"}},
        {BONE_CLOTHES,
         {"clothes", "shoulder_L", "shoulder_R", "arm_L", "arm_R", "bag01", "bag02", "bag03", "bag04", "bag05",
          "kuangzuan"}},
        {BONE_PANTS, {"skirt", "leg_L", "leg_R", "shank_L", "shank_R"}},
        {BONE_SHOES, {"foot_L", "foot_R"}},
        {BONE_NONE, {""}},
    };
    return table;
}

// As fractions, 0.45 and 0.65 on a floor of 200 by 100 mean the point 90, 65. The negative x here
// lies just outside the floor's edge.
const engine::Vec2 FLOOR_BAR_POS = {-0.016F, 0.95F};
const engine::Vec2 FLOOR_NAME_POS = {0.02F, 0.95F};
const engine::Vec2 FLOOR_NUMBER_POS = {0.45F, 0.65F};
const engine::Vec2 FLOOR_STATUS_POS = {0.85F, 0.95F};
const engine::Vec2 FLOOR_RESIDENT_POS = {0.1F, 0.05F};
const engine::Vec2 SHOP_DREAM_STAR_OFFSET = {0.03F, 0.0F};
const engine::Vec2 SHOP_MARK_POS = {0.86F, 0.55F};
const engine::Vec2 SHOP_MATERIAL_POS = {0.6F, 0.17F};
const engine::Vec2 SHOP_SALE_START_POS = {0.5F, 0.04F};
const engine::Vec2 SHOP_GOLD_EFFECT_POS = {0.5F, 0.5F};

}  // namespace ViewConfig
