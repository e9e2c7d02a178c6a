#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>

#include "engine/Object.h"

namespace QD {

// A kind of random ad; what each kind stands for is the ad service's business.
using AdsRandType = int;

// Asks the ad-switch service, per app name and market channel, for a switch value compared with
// the app's version code, a table of percentages for the random ads and a discount flag.
// Main thread only.
class AdsRequest : public engine::Object {
public:
    // The reply's member named after the app, or null; valid during the call only.
    using Callback = std::function<void(const rapidjson::Value*)>;

    static AdsRequest* getInstance();
    const char* typeName() const override { return "QD::AdsRequest"; }

    // The service's address; the build's setting unless a caller sets another. Empty: no request.
    static void setServiceUrl(const std::string& url);
    static std::string getServiceUrl();

    void init(const std::string& name);
    void request(const std::string& name, const std::string& market, int version, Callback callback);
    void initRand(const rapidjson::Value& value);
    bool isShowRandAds(AdsRandType type);
    bool getIsShowAds();
    bool getIsShowDiscount() const { return _discount; }

    int getSwitchValue() const { return _switchValue; }
    const std::map<AdsRandType, int>& getRandTable() const { return _rand; }
    // Back to a fresh instance's state (for tests).
    void clear();

private:
    AdsRequest() = default;
    void initMap();

    int _switchValue = 0;
    bool _discount = false;
    std::map<AdsRandType, int> _rand;
    int _versionCode = 0;
};

}  // namespace QD
