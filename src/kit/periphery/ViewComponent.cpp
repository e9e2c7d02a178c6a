/*
 * Carries requests for toasts, browser and market pages, timed tasks and web views from the game
 * to static Java methods. ViewComponent forwards to ViewComponentIntf, which packs its arguments
 * into a string map for QDJniHelper, while QD_WebView calls the Java peer directly with typed
 * arguments. QDJniHelper holds one pending target and member function under a mutex: call stores
 * the pair, and cb takes it out and runs it with the text it receives.
 */
#include "kit/periphery/ViewComponent.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/Log.h"
#include "engine/MainThread.h"

namespace {

std::shared_ptr<engine::JavaPeer> peer() { return engine::JavaPeer::installed(); }

// Without '?' or '#' the search gives npos and the whole address is kept.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// Truncation toward zero, kept inside the int range (NaN gives 0).
int toInt(float value) {
    // NaN fails both comparisons below, and casting it to int is undefined.
    if (std::isnan(value)) return 0;
    // The largest int becomes 2147483648 as a float, so >= catches each value whose cast would
    // overflow.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Drops the reference a pending target held; Java's threads must not run a target's destructor.
void releaseOnMainThread(engine::Object* target) {
    if (!target) return;
    // The posted task carries the reference with it, so the target lives until the main thread has
    // run the task.
    if (engine::MainThread::isMainThread()) target->release();
    else engine::MainThread::post([target] { target->release(); });
}

}  // namespace

std::mutex QDJniHelper::s_mutex;
engine::Object* QDJniHelper::m_pTarget = nullptr;
QDJniHelper::Callback QDJniHelper::m_pCB = nullptr;

// Stores the callback before calling Java, so an answer that arrives during the call finds it.
// There is only one slot: each call replaces the pair of the one before, and a call with a null
// target empties it, so the earlier callback no longer runs.
int QDJniHelper::call(engine::Object* target, Callback member, const char* cls, const char* method,
                      std::map<std::string, std::string> map) {
    // The new reference is taken before the old one is dropped, so passing the target that is
    // already pending cannot destroy it.
    if (target) target->retain();
    engine::Object* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        previous = std::exchange(m_pTarget, target);
        m_pCB = member;
    }
    // Done after the lock is gone, because a release may run a destructor, and one that used this
    // helper again would block on the mutex.
    releaseOnMainThread(previous);
    const std::shared_ptr<engine::JavaPeer> java = peer();
    // Here -1 means that Java was not called; below it means that the peer reported failure. The
    // stored pair stays pending in both cases.
    if (!java || !cls || !method) return -1;
    const engine::JavaPeer::Pairs pairs(map.begin(), map.end());  // the map's key order
    return java->callStaticWithMap(cls, method, pairs) ? 0 : -1;
}

void QDJniHelper::cb(const std::string& text) {
    engine::Object* target = nullptr;
    Callback member = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // Emptying the slot under the lock lets each stored callback run at most once, and hands
        // the reference taken in call to this function.
        target = std::exchange(m_pTarget, nullptr);
        member = std::exchange(m_pCB, nullptr);
    }
    // Runs on the thread that called cb and without the lock, so the member may start a new call.
    // The reference is dropped only afterwards, which keeps the target alive throughout.
    if (target && member) (target->*member)(std::string(text));
    releaseOnMainThread(target);
}

bool QDJniHelper::hasPendingCallback() {
    std::lock_guard<std::mutex> lock(s_mutex);
    // A target stored without a member function does not count as pending.
    return m_pTarget && m_pCB;
}

void ViewComponentIntf::showToastMessage(std::string message) {
    QDJniHelper::call(nullptr, nullptr, kMessageShower, "showToastMessage", {{"message", std::move(message)}});
}

void ViewComponentIntf::showWebBrowser(std::string url) {
    QDJniHelper::call(nullptr, nullptr, kWebBrowser, "showWebBrowser", {{"url", std::move(url)}});
}

// Opens nothing, so a request through ViewComponent ends with its log line.
void ViewComponentIntf::showWebBrowserWithPost(std::string, std::string) {}

int ViewComponentIntf::addPushTask(std::string title, std::string info, std::string time) {
    return QDJniHelper::call(nullptr, nullptr, kLocalPush, "addPushTask",
                             {{"title", std::move(title)}, {"info", std::move(info)}, {"time", std::move(time)}});
}

int ViewComponentIntf::addAlarmTask(std::string title, std::string info, std::string time) {
    return QDJniHelper::call(nullptr, nullptr, kLocalPush, "addAlarmTask",
                             {{"title", std::move(title)}, {"info", std::move(info)}, {"time", std::move(time)}});
}

int ViewComponentIntf::cancelAllTask() { return QDJniHelper::call(nullptr, nullptr, kLocalPush, "cancelAll", {}); }

void ViewComponentIntf::showMarket(std::string packageName) {
    QDJniHelper::call(nullptr, nullptr, kWebBrowser, "showMarket", {{"package", std::move(packageName)}});
}

namespace QD {

ViewComponent* ViewComponent::INSTANCE = nullptr;

ViewComponent* ViewComponent::getInstance() {
    if (!INSTANCE) {
        INSTANCE = new ViewComponent();
        INSTANCE->init();
    }
    return INSTANCE;
}

ViewComponent::~ViewComponent() = default;

void ViewComponent::init() {
    // The forwarding methods use m_intf without a null check, so init has to come first;
    // getInstance sees to that. A second init keeps the existing object.
    if (!m_intf) m_intf = new ViewComponentIntf();
}

void ViewComponent::showToastMessage(const std::string& message) { m_intf->showToastMessage(message); }

void ViewComponent::showWebBrowser(const std::string& url) {
    engine::log("show browser, url=%s", url.c_str());
    m_intf->showWebBrowser(url);
}

void ViewComponent::showWebBrowserWithPost(const std::string& url, const std::string& data) {
    // Logs only the size of the data and the address up to its query, so the submitted content
    // stays out of the log.
    engine::log("showWebBrowserWithPost, url=%s , data: %zu bytes", withoutQuery(url).c_str(), data.size());
    m_intf->showWebBrowserWithPost(url, data);
}

int ViewComponent::addPushTask(const std::string& title, const std::string& info, const std::string& time) {
    return m_intf->addPushTask(title, info, time);
}

int ViewComponent::addAlarmTask(const std::string& title, const std::string& info, const std::string& time) {
    return m_intf->addAlarmTask(title, info, time);
}

int ViewComponent::cancelAllTask() { return m_intf->cancelAllTask(); }

}  // namespace QD

QD_WebView::QD_WebView(const char* activityName) {
    // A null name leaves the optional unset; getActivityName then gives "" and callActivity does
    // nothing.
    if (activityName) m_activityName = activityName;
}

QD_WebView::~QD_WebView() = default;

QD_WebView* QD_WebView::create() { return engine::create<QD_WebView>(); }

QD_WebView* QD_WebView::create(const char* activityName) { return engine::create<QD_WebView>(activityName); }

std::string QD_WebView::getActivityName() const { return m_activityName.value_or(""); }

// Each web view operation ends here. The activity name serves as the Java class name, and false
// means that there was no peer, no name, or a failed call. The signature has to match the
// arguments in number and type.
bool QD_WebView::callActivity(const char* method, const char* signature,
                              const std::vector<engine::JavaPeer::Arg>& args) {
    const std::shared_ptr<engine::JavaPeer> java = peer();
    if (!java || !m_activityName || m_activityName->empty()) return false;
    return java->callStatic(*m_activityName, method, signature, args);
}

void QD_WebView::displayWebView(float x, float y, float width, float height) {
    // The signature asks for four ints, so fractions are cut off: 10.9 becomes 10.
    callActivity("displayWebView", "(IIII)V", {toInt(x), toInt(y), toInt(width), toInt(height)});
}

void QD_WebView::showWebView(const char* url, float x, float y, float width, float height) {
    // Java gets the frame first and the address second, as two separate calls.
    displayWebView(x, y, width, height);
    updateURL(url);
}

void QD_WebView::showWebViewWithPost(const char* url, const char* data, float x, float y, float width, float height) {
    displayWebView(x, y, width, height);
    // Null texts are sent as empty ones, since building a std::string from null is undefined.
    callActivity("updateURLWithPost", "(Ljava/lang/String;Ljava/lang/String;)V",
                 {std::string(url ? url : ""), std::string(data ? data : "")});
}

void QD_WebView::updateURL(const char* url) {
    callActivity("updateURL", "(Ljava/lang/String;)V", {std::string(url ? url : "")});
}

void QD_WebView::removeWebView() { callActivity("removeWebView", "()V", {}); }
