/*
 * Passes purchase requests to the Java side over NativeInvoker as JSON objects and hands the
 * answers, which come back as named asynchronous messages, to the stored call-backs. getInstance
 * builds the single component, registers its listeners and fetches the channel name. A product
 * query is either answered at once from _products or waits for Java's reply, which refills that
 * list when it reports success. The ready call-back goes through the engine's scheduler, so a
 * pending one has to be withdrawn before the component goes.
 */
#include "kit/Pay.h"

#include "engine/Scheduler.h"
#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

Pay* Pay::m_sInstance = nullptr;

namespace {

// Flags arrive as text and the match is exact, so "TRUE" or "1" counts as false.
bool isTrue(const rapidjson::Value* data, const char* name, const char* def) {
    return JsonUtils::getString(data, name, def) == "true";
}

}  // namespace

Pay* Pay::getInstance() {
    if (!m_sInstance) {
        auto* impl = new PayJavaStdImpl();
        // Set before initListener, because the listeners find the component through m_sInstance.
        m_sInstance = impl;
        impl->initListener();
        impl->initChannelName();
    }
    return m_sInstance;
}

void Pay::resetInstance() {
    if (!m_sInstance) return;
    // The scheduled call captures the raw pointer, so it has to leave the scheduler before the
    // reference is released. The cast gives the same Object address that executeInitCB filed it
    // under.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(m_sInstance));
    m_sInstance->release();
    m_sInstance = nullptr;
}

void Pay::setInitCB(const InitCallback& callback) {
    _initCallback = callback;
    if (_ready) executeInitCB();
}

void Pay::executeInitCB() {
    if (!_initCallback) return;
    // The engine files a target by its Object address, which differs from this one's.
    const engine::Object* target = this;
    engine::Scheduler::instance().schedule(
        [this, target](float) {
        // The schedule repeats, so its first run removes it. This comes before the call-back
        // because a call-back that sets a new one schedules under the same key, and a later
        // removal would take that entry away.
        engine::Scheduler::instance().unschedule(kInitKey, target);
        if (_initCallback) {
            InitCallback callback = _initCallback;  // the call-back may replace itself
            callback();
        }
        },
        target, 1.0F, engine::kForever, 1.0F, false, kInitKey);
}

PayJavaStdImpl::~PayJavaStdImpl() { clearProductInfo(); }

void PayJavaStdImpl::initListener() {
    auto* bridge = NativeInvoker::getInstance();
    bridge->addAsyncListener("payOnIsInit", [](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        // Looked up when the message arrives instead of captured: after resetInstance the pointer
        // is null, the cast gives null and the message is dropped.
        if (auto* self = dynamic_cast<PayJavaStdImpl*>(Pay::m_sInstance)) self->onIsInit(data);
    });
    bridge->addAsyncListener("payOnQueryProductDetails", [](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        if (auto* self = dynamic_cast<PayJavaStdImpl*>(Pay::m_sInstance)) self->onQueryProductDetails(data);
    });
    bridge->addAsyncListener("payOnPayFinish", [](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        if (auto* self = dynamic_cast<PayJavaStdImpl*>(Pay::m_sInstance)) self->onPayFinished(data);
    });
}

int PayJavaStdImpl::initChannelName() {
    _channelName = NativeInvoker::getInstance()->invokeNativeSync("payChannelName", nullptr);
    return 0;
}

void PayJavaStdImpl::onIsInit(const rapidjson::Value* data) {
    if (_ready) return;
    _ready = isTrue(data, "isInit", "false");
    executeInitCB();
}

bool PayJavaStdImpl::isNeedRequestDetails() {
    // Java is asked once; a separate flag marks the answer as known, since false is a valid answer
    // too.
    if (!_detailsAnswerKnown) {
        _detailsNeeded = NativeInvoker::getInstance()->invokeNativeSync("payIsNeedRequestDetails", nullptr) == "true";
        _detailsAnswerKnown = true;
    }
    return _detailsNeeded;
}

void PayJavaStdImpl::queryProductDetails(std::vector<std::string>& ids, const DetailsCallback& callback) {
    if (!isNeedRequestDetails()) {
        if (callback) callback(false, _products);
        return;
    }
    if (!_products.empty()) {
        if (callback) callback(true, _products);
        return;
    }
    _detailsCallback = callback;
    rapidjson::Document doc;
    doc.SetObject();
    rapidjson::Value list(rapidjson::kArrayType);
    // Passing the allocator makes RapidJSON copy each id, so the message does not depend on the
    // lifetime of ids.
    for (const std::string& id : ids)
        list.PushBack(rapidjson::Value(id.c_str(), static_cast<rapidjson::SizeType>(id.size()), doc.GetAllocator()),
                      doc.GetAllocator());
    doc.AddMember("lst", list, doc.GetAllocator());
    NativeInvoker::getInstance()->invokeNativeAsync("payQueryProductDetails", &doc);
}

// The list owns its products, so a pointer that a call-back kept is dead after this runs, as it
// does on a successful answer and in the destructor.
void PayJavaStdImpl::clearProductInfo() {
    for (ProductInfo* p : _products) delete p;
    _products.clear();
}

ProductInfo* PayJavaStdImpl::jsonToProductInfo(const rapidjson::Value& element) {
    if (!element.IsObject()) return nullptr;
    auto* info = new ProductInfo();
    // Unknown names are passed over, and for a repeated name the last text wins.
    for (auto it = element.MemberBegin(); it != element.MemberEnd(); ++it) {
        if (!it->value.IsString()) continue;
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        std::string value(it->value.GetString(), it->value.GetStringLength());
        if (name == "productId") info->productId = std::move(value);
        else if (name == "price") info->price = std::move(value);
        else if (name == "priceCurrencyCode") info->priceCurrencyCode = std::move(value);
        else if (name == "title") info->title = std::move(value);
        else if (name == "description") info->description = std::move(value);
        else if (name == "extension") info->extension = std::move(value);
    }
    return info;
}

void PayJavaStdImpl::onQueryProductDetails(const rapidjson::Value* data) {
    const bool ok = isTrue(data, "isSuccess", "false");
    if (ok) {
        // Only a successful answer replaces the list; after a failure the call-back gets false
        // with the products held before.
        clearProductInfo();
        const rapidjson::Value* infos = data ? JsonUtils::findMember(*data, "infos") : nullptr;
        if (infos && infos->IsArray()) {
            for (const auto& element : infos->GetArray())
                if (ProductInfo* info = jsonToProductInfo(element)) _products.push_back(info);
        }
    }
    if (_detailsCallback) {
        DetailsCallback callback = std::move(_detailsCallback);
        // Emptied before the call, so that a call-back which starts another query keeps the one it
        // stores.
        _detailsCallback = nullptr;
        callback(ok, _products);
    }
}

void PayJavaStdImpl::queryUnfinished() {
    NativeInvoker::getInstance()->invokeNativeSync("payQueryUnfinished", nullptr);
}

void PayJavaStdImpl::pay(PayInfo* order) {
    if (!order) return;
    rapidjson::Document doc;
    doc.SetObject();
    JsonUtils::addString(doc, doc, "productId", order->productId);
    JsonUtils::addString(doc, doc, "tradeId", order->tradeId);
    JsonUtils::addString(doc, doc, "productName", order->productName);
    JsonUtils::addDouble(doc, doc, "price", static_cast<double>(order->price));
    JsonUtils::addInt(doc, doc, "count", order->count);
    JsonUtils::addString(doc, doc, "uid", order->uid);
    JsonUtils::addInt(doc, doc, "roleLevel", order->roleLevel);
    JsonUtils::addDouble(doc, doc, "roleBalance", order->roleBalance);
    JsonUtils::addString(doc, doc, "serverId", order->serverId);
    JsonUtils::addString(doc, doc, "extension", order->extension);
    // The return value is dropped; the outcome reaches the game through onPayFinished.
    NativeInvoker::getInstance()->invokeNativeSync("payPay", &doc);
}

void PayJavaStdImpl::onPayFinished(const rapidjson::Value* data) {
    const bool success = isTrue(data, "isSuccess", "");
    const bool recovery = isTrue(data, "bIsRecovery", "");
    const std::string productId = JsonUtils::getString(data, "productId", "");
    const std::string info = JsonUtils::getString(data, "info", "");
    const std::string tradeId = JsonUtils::getString(data, "tradeId", "");
    // The trade id goes before the product id; both are strings, so the compiler would not notice
    // a swap.
    if (_payCallback) _payCallback(success, recovery, tradeId, productId, info);
}
