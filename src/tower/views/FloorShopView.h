/*
 * Declares the view that adds a shop's sale cycle to a floor whose picture is loaded on demand.
 * Calls from the tower and events from the shop meet in updateShopStateVisible(), which chooses
 * among the add and remove pairs. The raw pointers are either borrowed from a pool or held by a
 * reference, and releaseAll() gives up both kinds.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "tower/views/FloorViewBase.h"

class BatchFloorProgress;
class BatchFloorTimerView;
class GoldReceiveAnimation;
class MaterialReceiveAnimation;

// A shop floor: its workers, the one sign of what the shop needs, the dream-job flag and the
// short animations of a sale (start, gold, dropped materials waiting to be picked up).
class FloorShopView : public FloorDynamicBgView {
public:
    using FloorDynamicBgView::FloorDynamicBgView;
    ~FloorShopView() override;
    const char* typeName() const override { return "FloorShopView"; }

    bool init() override;
    void setFloorEnable(bool on) override;
    bool onFloorClick() override;
    void removeFloor() override;
    void updateFloorViewPos() override;
    void onActiveFloorAnimationFinish() override;

    // These methods are virtual and are called through this object, so an override changes what a
    // shop floor shows. During this class's destructor only its own versions run.
    virtual void onStep(void*);
    virtual void initResidentView();
    virtual void addDreamStar();
    virtual void removeDreamStar();
    virtual void updateShopStateVisible();
    virtual void addSellProgress();
    virtual void removeSellProgress();
    virtual void addCloseView();
    virtual void removeCloseView();
    virtual void addIdelView();
    virtual void removeIdelView();
    virtual void addSellFinishView();
    virtual void removeSellFinishView();

    void onDropGoldComplete(GoldReceiveAnimation* animation, int action);
    void onDropMaterialComplete(MaterialReceiveAnimation* animation, int action);
    void addGoldAnimationToUI(GoldReceiveAnimation* animation);
    void addMaterialAnimationToUI(MaterialReceiveAnimation* animation);

    engine::Sprite* getDreamJobFlag() const { return _dreamFlag; }
    engine::Sprite* getCloseView() const { return _closeView; }
    engine::Sprite* getIdelIcon() const { return _idelIcon; }
    engine::Sprite* getSellFinishIcon() const { return _sellFinishIcon; }
    BatchFloorProgress* getSellProgress() const { return _progress; }
    BatchFloorTimerView* getSellCountdown() const { return _countdown; }
    int getSellTimerId() const { return _sellTimer; }
    const std::vector<MaterialReceiveAnimation*>& getMaterialAnimations() const { return _materials; }
    const std::vector<GoldReceiveAnimation*>& getGoldAnimations() const { return _golds; }

private:
    void onStartSell();
    void onFinishSell();
    void onHireReisent(ResidentInfo* resident);
    void onFireResident(ResidentInfo* resident);
    void onReceiveGold(const OrderInfo* order);
    void onDropStuff(int materialId);
    engine::Vec2 signPlace() const;
    engine::Vec2 materialPlace() const;
    void placeSprites();
    void releaseAll();

    // The four sprites are borrowed: null means none is held, and a set one must go back to the
    // pool rather than be released.
    engine::Sprite* _dreamFlag = nullptr;
    engine::Sprite* _closeView = nullptr;
    engine::Sprite* _idelIcon = nullptr;
    engine::Sprite* _sellFinishIcon = nullptr;
    BatchFloorProgress* _progress = nullptr;
    BatchFloorTimerView* _countdown = nullptr;
    // Zero stands for no running timer.
    int _sellTimer = 0;
    // The count at the last fetch of the flag. It outlives the flag, so it is compared together
    // with _dreamFlag.
    std::int64_t _dreamCount = 0;
    // Each entry in the two lists carries one reference, released after the animation is handed
    // on.
    std::vector<MaterialReceiveAnimation*> _materials;
    std::vector<GoldReceiveAnimation*> _golds;
};
