#pragma once

#include "engine/Object.h"
#include "kit/LifeCycle.h"

#include <rapidjson/document.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

// One product as the store describes it; the price is Java's text.
struct ProductInfo {
    std::string productId;
    std::string price;
    std::string priceCurrencyCode;
    std::string title;
    std::string description;
    std::string extension;
};

// One purchase order; the caller owns it, pay() reads it only during the call.
struct PayInfo {
    std::string uid;
    std::string tradeId;
    std::string productId;
    std::string productName;
    float price = 0;
    int count = 0;
    std::string extension;
    void* userData = nullptr;  // the caller's own record, never sent
    int roleLevel = 0;
    double roleBalance = 0;
    std::string serverId;
};

// In-app purchases, made by the Java side.
class Pay : public QD::LifeCycle, public engine::Object {
public:
    using InitCallback = std::function<void()>;
    using DetailsCallback = std::function<void(bool success, const std::list<ProductInfo*>& products)>;
    using PayCallback = std::function<void(bool success, bool recovery, const std::string& tradeId,
                                           const std::string& productId, const std::string& info)>;

    static Pay* getInstance();
    static Pay* m_sInstance;
    const char* typeName() const override { return "Pay"; }

    virtual int initChannelName() { return 0; }
    virtual std::string getChannelName() { return _channelName; }
    virtual bool isInitPay() { return _ready; }
    virtual void setPayCallback(const PayCallback& callback) { _payCallback = callback; }
    virtual bool isNeedRequestDetails() { return false; }
    virtual void queryProductDetails(std::vector<std::string>& ids, const DetailsCallback& callback) {
        (void)ids;
        (void)callback;
    }
    virtual void queryUnfinished() {}
    virtual void pay(PayInfo* order) { (void)order; }

    // Runs the ready call-back about a second later whenever purchases already are ready.
    void setInitCB(const InitCallback& callback);
    // Schedules one call of the ready call-back a second from now (one schedule per key).
    void executeInitCB();

    static constexpr const char* kInitKey = "Pay::executeInitCB";

    // A fresh process, for tests: the next getInstance builds a new component.
    static void resetInstance();

protected:
    Pay() = default;
    ~Pay() override = default;

    std::string _channelName = "dev";
    bool _ready = false;
    bool _detailsNeeded = false;
    InitCallback _initCallback;
    DetailsCallback _detailsCallback;
    PayCallback _payCallback;
};

class PayJavaStdImpl final : public Pay {
public:
    int initChannelName() override;
    bool isNeedRequestDetails() override;
    void queryProductDetails(std::vector<std::string>& ids, const DetailsCallback& callback) override;
    void queryUnfinished() override;
    void pay(PayInfo* order) override;

    void initListener();
    void clearProductInfo();
    void onIsInit(const rapidjson::Value* data);
    void onQueryProductDetails(const rapidjson::Value* data);
    // Null for an element that is not an object; members that are not texts stay empty.
    static ProductInfo* jsonToProductInfo(const rapidjson::Value& element);
    void onPayFinished(const rapidjson::Value* data);

    const std::list<ProductInfo*>& products() const { return _products; }

private:
    friend class Pay;
    PayJavaStdImpl() = default;
    ~PayJavaStdImpl() override;

    std::list<ProductInfo*> _products;
    bool _detailsAnswerKnown = false;
};
