#pragma once

#include "framework/Port.h"

class IAPPointCfg;

// What the mall tells the pay log of a granted purchase; the log goes to the game server through
// the social features above the commerce library.
class PayLog {
public:
    virtual ~PayLog() = default;
    // The pack, the diamonds held before the grant and those granted.
    virtual void purchaseGranted(const IAPPointCfg&, long long /*held*/, long long /*granted*/) {}
};

// Without the social features no pay log is sent.
class NullPayLog final : public PayLog {};

using PayLogPort = Port<PayLog, NullPayLog>;
