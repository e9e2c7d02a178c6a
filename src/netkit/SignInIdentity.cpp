/*
 * Builds the sign-in identity from two replaceable sources: an override that gives true decides
 * alone, otherwise the market channel supplies the name and the user centre the id.
 */
#include "netkit/SignInIdentity.h"

#include "kit/MarketChannelConfMgr.h"

namespace {

// Built on first use, so registering works even during static initialisation.
std::function<std::string()>& userCenter() {
    static std::function<std::string()> source;
    return source;
}

std::function<bool(SignInIdentity&)>& overrideSource() {
    static std::function<bool(SignInIdentity&)> source;
    return source;
}

}  // namespace

SignInIdentity SignInIdentity::current() {
    SignInIdentity identity;
    if (overrideSource() && overrideSource()(identity)) return identity;
    identity.marketName = QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
    if (userCenter()) identity.marketId = userCenter()();
    return identity;
}

void SignInIdentity::setUserCenterSource(std::function<std::string()> marketId) {
    userCenter() = std::move(marketId);
}

void SignInIdentity::setOverride(std::function<bool(SignInIdentity&)> source) { overrideSource() = std::move(source); }
