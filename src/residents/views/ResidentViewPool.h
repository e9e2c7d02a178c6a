#pragma once

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Armature.h"

class LightEffectView;
class ResidentTalkTipsView;

// Keeps resident armatures, talk bubbles and cheer lights for reuse, so scrolling a tall tower
// creates none of them twice. It holds one reference on everything it ever made, lent or free.
class ResidentViewPool {
public:
    static ResidentViewPool* getInstance();

    virtual void init() { _initialised = true; }
    virtual ~ResidentViewPool();
    void dispose() {}
    bool isInitialised() const { return _initialised; }

    // The first free armature filed under the id, else a new one; null when no armature data
    // of that name is loaded.
    engine::Armature* getResidentArmature(int id);
    engine::Armature* createResidentArmature(int id);
    void disposeResidentArmature(engine::Armature* armature);

    ResidentTalkTipsView* getResidentTalkView();
    void disposeResidentTalkView(ResidentTalkTipsView* bubble);

    LightEffectView* getCheerLight();
    void disposeCheerLight(LightEffectView* light);

    // The skin ids an armature was last dressed with as a whole, so a figure borrowing it back
    // for the same resident need not dress it again; null once anything re-skinned it since.
    const std::vector<int>* dressOf(engine::Armature* armature) const;
    void setDress(engine::Armature* armature, std::vector<int> skins);
    void forgetDress(engine::Armature* armature) { _dress.erase(armature); }

    std::size_t freeArmatureCount() const { return _armatures.size(); }
    std::size_t freeTalkViewCount() const { return _talkViews.size(); }
    std::size_t freeCheerLightCount() const { return _cheerLights.size(); }
    std::size_t createdCount() const { return _owned.size(); }
    // Lets go of everything the pool made and forgets it (tests between engine resets); what is
    // still lent is not filed back when it returns.
    void releaseAll();

private:
    ResidentViewPool() = default;

    std::multimap<int, engine::Armature*> _armatures;
    std::vector<ResidentTalkTipsView*> _talkViews;
    std::vector<LightEffectView*> _cheerLights;
    // What the pool made; only these are filed back.
    std::unordered_set<engine::Object*> _owned;
    std::unordered_map<engine::Armature*, std::vector<int>> _dress;
    bool _initialised = false;
};
