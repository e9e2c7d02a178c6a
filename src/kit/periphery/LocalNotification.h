#pragma once

#include <memory>
#include <string>
#include <vector>

// One local reminder: texts from the text table, the icons' resource names and the seconds from
// now until it is due.
struct LocalNotificationData {
    std::string firstText;
    std::string secondText;
    std::string thirdText;
    std::string largeIcon;
    std::string smallIcon;
    int delay = 0;
};

class LocalNotification {
public:
    static LocalNotification* getInstance();
    // Puts another service in place of the platform's (tests); null brings the platform's back.
    static void setInstance(std::unique_ptr<LocalNotification> service);

    virtual void addNotification(const std::vector<LocalNotificationData>& notifications) = 0;
    virtual void removeAllNotifications() = 0;
    virtual void registerNotification() {}
    virtual ~LocalNotification() {}
};

// Reminders are not scheduled on this platform.
class LocalNotificationAndroidImpl : public LocalNotification {
public:
    void addNotification(const std::vector<LocalNotificationData>&) override {}
    void removeAllNotifications() override {}
    ~LocalNotificationAndroidImpl() override {}
};

// Rating the app opens nothing on this platform.
class AppRate {
public:
    static AppRate* getInstance();
    virtual void openRate() {}

    static AppRate* m_pInstance;
};

// The Java side's offer wall, reached by static calls; a missing class or method makes the call
// do nothing.
class OfferWallCommon {
public:
    static constexpr const char* kJavaClass = "com/quandrel/wareloft/addons/offerwall/OfferWallCommon";

    static bool refreshPoints();
    static bool openWall(const std::string& text);

    static OfferWallCommon* INSTANCE;
};
