#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "framework/ControllerBase.h"
#include "kit/Pay.h"

class BoxViewBase;
class IAPPointCfg;

// The mall: in-app purchases through the kit's pay component (one order per purchase, its
// call-back kept under its order id, the grant once per order), store prices, the diamond
// shortfall offer, the shop's residents and decorations for diamonds and free diamonds for ads.
class MallController : public ControllerBase {
public:
    using Callback = std::function<void()>;

    MallController() = default;
    ~MallController() override;
    // Ready at once; the purchases are prepared afterwards.
    void init(const std::function<void(int)>& done) override;

    void initPay();
    void updateMallData(const Callback& callback, bool showFailure);
    void purchase(IAPPointCfg* point, const Callback& callback);
    void startPay(IAPPointCfg* point, const Callback& callback, const std::string& extension);
    void onPayFinished(bool success, bool recovery, const std::string& tradeId, const std::string& productId,
                       const std::string& info);
    int getPayAddition(int point) const;
    void clickDiamond(BoxViewBase* box, int packId);
    void clickShowNoviceGift();
    void clickNoviceGift(BoxViewBase* giftBox);
    void showDiamondDefaultPurchaseView(long long needed);

    void clickMall(int tab, int flag);
    void clickPurchaseResident(BoxViewBase* box, int residentId);
    void clickPurchaseDecoration(BoxViewBase* box, int decorationId);
    void clickPurchaseFloor(BoxViewBase*, int) {}
    void clickFreeDiamond(BoxViewBase* box, int freeId);
    void updateRes(const Callback& callback);

    // The order id of a purchase: the channel, the time in seconds and five random digits.
    static std::string makeOrderId(const std::string& channel, int64_t seconds, long random);

    bool isPurchasesReady() const { return _purchasesReady; }
    bool isQueryRunning() const { return _queryRunning; }
    const PayInfo* getCurrentOrder() const { return _order.get(); }
    std::size_t getPendingCount() const { return _pending.size(); }
    bool isPending(const std::string& tradeId) const { return _pending.count(tradeId) > 0; }
    std::size_t getQueuedCount() const { return _queued.size(); }
    static std::size_t getDeferredCount() { return deferred().size(); }

private:
    struct Pending {
        Callback callback;
        // Waiting-box shows this order still owes a close.
        int waits = 0;
    };
    struct Result {
        bool success = false;
        std::string tradeId;
        std::string productId;
    };

    void onReady();
    void onProductDetails(bool success, const std::list<ProductInfo*>& products, bool showFailure);
    void runQueued();
    IAPPointCfg* findPaidPoint(const std::string& productId) const;
    // Grants a successful result; false when the own models are not there to receive it.
    bool grant(const Result& result, const Callback& pendingCallback);
    bool canGrant() const;
    void flushDeferred();
    void showWaiting();
    void closeWaiting();

    std::unique_ptr<PayInfo> _order;
    std::map<std::string, Pending> _pending;
    bool _queryRunning = false;
    std::list<Callback> _queued;
    bool _purchasesReady = false;
    // Waiting-box shows made for a purchase that has not reached startPay yet.
    int _waitsForNextOrder = 0;
    // Successful results that came while no own save was loaded (start-up, a visit, a logout).
    // They outlive the controller: a paid purchase waits for the next own save.
    static std::deque<std::pair<Result, Callback>>& deferred();
    void deferResult(const Result& result, const Callback& callback);
    void startDeferTimer();
    int _deferTimer = 0;
    int _readyTimer = 0;
    // The pay component keeps the details call-back until the store answers, which may be after
    // a logout deleted this controller: the call-back checks this first.
    std::shared_ptr<MallController*> _alive = std::make_shared<MallController*>(this);
};
