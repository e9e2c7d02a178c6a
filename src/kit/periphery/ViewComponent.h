#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/JavaPeer.h"
#include "engine/Object.h"

// Static Java calls taking a java.util.HashMap of texts, with one pending call-back that Java
// answers with a text through QDJniHelper.cb(String).
class QDJniHelper {
public:
    using Callback = void (engine::Object::*)(const std::string&);

    QDJniHelper() = delete;

    // Stores (target, member) as the pending call-back, replacing any earlier one, then calls the
    // static method cls.method(Map) (class names with '/'). 0 when Java was called, -1 when the
    // class or method is missing or Java threw; the pending call-back is stored either way.
    // The target is retained while it is pending, since Java may answer after its owner let it
    // go; the last release of a target always happens on the main thread.
    static int call(engine::Object* target, Callback member, const char* cls, const char* method,
                    std::map<std::string, std::string> map);
    // Takes and clears the pending call-back, then runs it with the text, on the calling thread.
    static void cb(const std::string& text);
    static bool hasPendingCallback();

private:
    static std::mutex s_mutex;
    static engine::Object* m_pTarget;  // holds one reference while pending
    static Callback m_pCB;
};

// The platform's toast, browser, store page and local-push calls.
class ViewComponentIntf {
public:
    static constexpr const char* kMessageShower = "com/quandrel/component/view/MessageShower";
    static constexpr const char* kWebBrowser = "com/quandrel/component/view/WebBrowser";
    static constexpr const char* kLocalPush = "com/quandrel/component/notice/LocalPush";

    virtual void showToastMessage(std::string message);
    virtual void showWebBrowser(std::string url);
    // Opening a page with posted data is not available on this platform.
    virtual void showWebBrowserWithPost(std::string url, std::string data);
    // 0 when Java was reached, -1 otherwise (as for the two below).
    virtual int addPushTask(std::string title, std::string info, std::string time);
    virtual int addAlarmTask(std::string title, std::string info, std::string time);
    virtual int cancelAllTask();
    virtual void showMarket(std::string packageName);
};

namespace QD {

class ViewComponent : public engine::Object {
public:
    static ViewComponent* getInstance();
    static ViewComponent* INSTANCE;

    ~ViewComponent() override;
    const char* typeName() const override { return "QD::ViewComponent"; }

    void init();
    void showToastMessage(const std::string& message);
    void showWebBrowser(const std::string& url);
    // Logs the address without its query and only the length of the data, which can hold tokens.
    void showWebBrowserWithPost(const std::string& url, const std::string& data);
    int addPushTask(const std::string& title, const std::string& info, const std::string& time);
    int addAlarmTask(const std::string& title, const std::string& info, const std::string& time);
    int cancelAllTask();

private:
    ViewComponentIntf* m_intf = nullptr;
};

}  // namespace QD

// A web view over the game, driven by the static methods of the activity class named at
// creation. Without a name nothing is called.
class QD_WebView : public engine::Object {
public:
    QD_WebView() = default;
    explicit QD_WebView(const char* activityName);
    ~QD_WebView() override;
    const char* typeName() const override { return "QD_WebView"; }

    static QD_WebView* create();
    static QD_WebView* create(const char* activityName);

    bool init() { return true; }
    std::string getActivityName() const;
    // Each call that cannot reach Java is skipped; the following ones are still tried.
    void showWebView(const char* url, float x, float y, float width, float height);
    void showWebViewWithPost(const char* url, const char* data, float x, float y, float width, float height);
    void updateURL(const char* url);
    void removeWebView();

private:
    bool callActivity(const char* method, const char* signature, const std::vector<engine::JavaPeer::Arg>& args);
    void displayWebView(float x, float y, float width, float height);

    std::optional<std::string> m_activityName;
};
