/*
 * Lends armatures, talk bubbles and cheer lights and takes them back, so a returned object serves
 * the next request before a new one is made. Every object made here gets an extra reference and an
 * entry in _owned, while the free lists hold only what is not lent at the moment. A getter takes
 * an object off its free list or creates one; the matching dispose call detaches it and files it
 * again if _owned knows it. After releaseAll, objects still out are no longer recognised on
 * return.
 */
#include "residents/views/ResidentViewPool.h"

#include <algorithm>
#include <cstdio>

#include "framework/LightEffectView.h"
#include "residents/views/ResidentTalkTipsView.h"

ResidentViewPool* ResidentViewPool::getInstance() {
    static ResidentViewPool* instance = new ResidentViewPool();
    return instance;
}

// The pool lives until the process ends; what it made goes with it.
ResidentViewPool::~ResidentViewPool() = default;

engine::Armature* ResidentViewPool::getResidentArmature(int id) {
    auto it = _armatures.find(id);
    if (it == _armatures.end()) return createResidentArmature(id);
    engine::Armature* armature = it->second;
    // Erasing by iterator removes just this entry; other free armatures with the same id stay
    // filed.
    _armatures.erase(it);
    return armature;
}

engine::Armature* ResidentViewPool::createResidentArmature(int id) {
    char name[32] = {0};
    std::snprintf(name, sizeof name, "%d", id);
    engine::Armature* armature = engine::Armature::create(name);
    if (!armature) return nullptr;
    // The tag is the key under which disposeResidentArmature files the armature again, so a
    // borrower must leave it unchanged.
    armature->setTag(id);
    armature->retain();
    _owned.insert(armature);
    return armature;
}

void ResidentViewPool::disposeResidentArmature(engine::Armature* armature) {
    if (!armature) return;
    // The handler goes before stop, so nothing that happens from here on can report to the view
    // giving the armature back.
    armature->setMovementHandler(nullptr);
    armature->stop();
    armature->setPosition(0, 0);
    // One the pool did not make (or let go of) may die with its removal.
    const bool mine = _owned.count(armature) > 0;
    armature->removeFromParent(false);
    if (!mine) return;
    // Filed twice it would be lent to two views at once.
    auto range = _armatures.equal_range(armature->tag());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == armature) return;
    _armatures.emplace(armature->tag(), armature);
}

ResidentTalkTipsView* ResidentViewPool::getResidentTalkView() {
    if (!_talkViews.empty()) {
        ResidentTalkTipsView* bubble = _talkViews.back();
        _talkViews.pop_back();
        return bubble;
    }
    ResidentTalkTipsView* bubble = ResidentTalkTipsView::create();
    if (!bubble) return nullptr;
    bubble->retain();
    _owned.insert(bubble);
    return bubble;
}

void ResidentViewPool::disposeResidentTalkView(ResidentTalkTipsView* bubble) {
    if (!bubble) return;
    const bool mine = _owned.count(bubble) > 0;
    bubble->removeFromParent(false);
    if (mine && std::find(_talkViews.begin(), _talkViews.end(), bubble) == _talkViews.end())
        _talkViews.push_back(bubble);
}

LightEffectView* ResidentViewPool::getCheerLight() {
    if (!_cheerLights.empty()) {
        LightEffectView* light = _cheerLights.back();
        _cheerLights.pop_back();
        return light;
    }
    LightEffectView* light = LightEffectView::create("cheerlight");
    if (!light) return nullptr;
    light->retain();
    _owned.insert(light);
    return light;
}

void ResidentViewPool::disposeCheerLight(LightEffectView* light) {
    if (!light) return;
    const bool mine = _owned.count(light) > 0;
    light->removeFromParent(false);
    if (mine && std::find(_cheerLights.begin(), _cheerLights.end(), light) == _cheerLights.end())
        _cheerLights.push_back(light);
}

const std::vector<int>* ResidentViewPool::dressOf(engine::Armature* armature) const {
    auto it = _dress.find(armature);
    // The pointer leads into the map: it is valid only until this armature's entry is erased or
    // releaseAll runs, and a later setDress changes what it shows.
    return it == _dress.end() ? nullptr : &it->second;
}

void ResidentViewPool::setDress(engine::Armature* armature, std::vector<int> skins) {
    if (_owned.count(armature)) _dress[armature] = std::move(skins);
}

void ResidentViewPool::releaseAll() {
    _armatures.clear();
    _dress.clear();
    _talkViews.clear();
    _cheerLights.clear();
    std::unordered_set<engine::Object*> owned;
    // _owned is emptied before the first release, so an object handed back while the others are
    // being released counts as foreign and is not filed.
    owned.swap(_owned);
    for (engine::Object* o : owned) o->release();
    _initialised = false;
}
