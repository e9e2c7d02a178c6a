/*
 * Declares the abstract reporting interface that callers reach through getInstance, and the one
 * implementation behind it, which sends to Java. Neither class adds data members, so no call
 * depends on an earlier one, except that the instance is built on the first getInstance. A new
 * kind of report needs a pure virtual here and its override below.
 */
#pragma once

#include "engine/Object.h"
#include "kit/LifeCycle.h"

#include <map>
#include <span>
#include <string>
#include <utility>

// Statistics reports, each one synchronous bridge message whose answer is dropped.
class StatsCollector : public QD::LifeCycle, public engine::Object {
public:
    // The caller does not own the object; later calls return the same pointer.
    static StatsCollector* getInstance();

    const char* typeName() const override { return "StatsCollector"; }

    virtual void setUserInfo(const std::string& account, const std::string& accountType) = 0;
    virtual void setLevel(int level) = 0;
    virtual void onEvent(const std::string& eventId, int action, int arg, int arg2, int arg3) = 0;
    // Both onEvent forms go out under the same message name. A subclass that overrides just one
    // hides the other from calls made through its own type.
    virtual void onEvent(const std::string& eventId, const std::map<std::string, std::string>& data) = 0;
    // The same event from members given in the order of their names, as the map would hold them,
    // for a caller that has no map to hand.
    using Member = std::pair<const char*, std::string>;
    // Nothing sorts the members or drops repeated names: they are sent as they lie in the span.
    // The span and its key pointers need to live only until the call returns.
    virtual void onEventInOrder(const std::string& eventId, std::span<const Member> data) = 0;
    virtual void onReward(const std::string& item, int count) = 0;
    virtual void buyItem(const std::string& item, int itemCount, double price) = 0;
    virtual void useItem(const std::string& item, int count) = 0;
    virtual void finishBill(const std::string& orderId, const std::string& iapId, double currencyAmount,
                            const std::string& currencyType, double virtualCurrencyAmount,
                            const std::string& channel) = 0;
    virtual void onMissionBegin(const std::string& missionId) = 0;
    virtual void onMissionEnd(const std::string& missionId) = 0;
    // The spelling is part of the interface: change it here, in the override and in the callers
    // together, or the override no longer compiles.
    virtual void onMissionFalied(const std::string& missionId, const std::string& cause) = 0;

protected:
    StatsCollector() = default;
};

class StatsCollectorAndroidImpl : public StatsCollector {
public:
    void setUserInfo(const std::string& account, const std::string& accountType) override;
    void setLevel(int level) override;
    void onEvent(const std::string& eventId, int action, int arg, int arg2, int arg3) override;
    void onEvent(const std::string& eventId, const std::map<std::string, std::string>& data) override;
    void onEventInOrder(const std::string& eventId, std::span<const Member> data) override;
    void onReward(const std::string& item, int count) override;
    void buyItem(const std::string& item, int itemCount, double price) override;
    void useItem(const std::string& item, int count) override;
    void finishBill(const std::string& orderId, const std::string& iapId, double currencyAmount,
                    const std::string& currencyType, double virtualCurrencyAmount, const std::string& channel) override;
    void onMissionBegin(const std::string& missionId) override;
    void onMissionEnd(const std::string& missionId) override;
    void onMissionFalied(const std::string& missionId, const std::string& cause) override;

    // Shared by the three mission reports; it is not in the base class, so it cannot be called
    // through getInstance's pointer without a cast.
    void mission(int type, const std::string& missionId, const std::string& cause);
};
