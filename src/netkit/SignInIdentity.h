#pragma once

#include <functional>
#include <string>

// Who signs in: the market name and the market user id sent with "auth.signIn". The name is the
// market channel's; the user centre (and, where it reports support, the QQ centre) provides the id,
// and the QQ centre replaces both. Those components register themselves here when they exist, so
// the request client does not depend on them.
struct SignInIdentity {
    std::string marketName;
    std::string marketId;  // empty: no "mid" is sent

    static SignInIdentity current();

    // The user centre's market id ("" until a login stored one).
    static void setUserCenterSource(std::function<std::string()> marketId);
    // Consulted first; a source that gives true has filled both fields (the QQ centre's support).
    static void setOverride(std::function<bool(SignInIdentity&)> source);
};
