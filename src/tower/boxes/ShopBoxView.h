#pragma once

#include <string>

#include "framework/BoxViewBase.h"
#include "tower/TowerStatus.h"

class ShopInfo;

// A shop floor's box (1001): its two posts with what each worker adds, its sale (the supply
// panel, or the clock with the time left, the fast-sale price and the collect button) and the
// buttons to the shop controller. It follows the shop and refreshes the sale every second.
class ShopBoxView : public BoxViewBase {
public:
    static ShopBoxView* create() { return engine::create<ShopBoxView>(); }
    const char* typeName() const override { return "ShopBoxView"; }
    bool init() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void onTimer(void* data) override;

    using BoxViewBase::showBox;
    // The shop floor with that uid.
    virtual void showBox(int floorUid);

    // The box's shop while it is a shop of the loaded tower, else null.
    ShopInfo* getShop() const;
    // The post's panel: "above" (buy-in, post 0) or "under" (sell-out, post 1).
    engine::Node* getPostPanel(ShopWorkerPostion post) const {
        return post == ShopWorkerPostion_Buyer ? _above : _under;
    }

    // The stars bar of a worker: its level at the post over the highest resident level.
    static float starPercent(int stars, int maxLevel);

private:
    void setupPanels();
    void showSalePanel();
    void showSupplyPanel();
    void updatePost(ShopInfo* subject, ShopWorkerPostion post);
    void updatePosts();
    void refreshSale();
    void observe(ShopInfo* subject);
    void onContentButton(engine::ui::Widget* sender);
    // The shop, or null with the box closed once the shop has gone.
    ShopInfo* shop();

    int _shopUid = 0;
    engine::Node* _content = nullptr;
    engine::Node* _sale = nullptr;
    engine::Node* _supply = nullptr;
    engine::Node* _above = nullptr;
    engine::Node* _under = nullptr;
    bool _freeFastSell = false;
};
