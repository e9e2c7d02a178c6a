#pragma once

#include <string>
#include <vector>

#include "kit/MobileQQCenter.h"

// A QQ centre of a platform that offers it; it records what the game asks of it.
class OfferedQQCenter : public MobileQQCenter {
public:
    bool isSupport() override { return true; }
    void autoAuth() override { calls.push_back("autoAuth"); }
    void showLogin(QQUserType type) override { calls.push_back("showLogin " + std::to_string(type)); }
    void loginout() override { calls.push_back("loginout"); }
    std::vector<std::string> calls;
};
