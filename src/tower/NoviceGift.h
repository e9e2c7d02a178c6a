#pragma once

#include "framework/Port.h"

// Whether the mall's novice gift was bought; the mall lives above the tower library.
class NoviceGift {
public:
    virtual ~NoviceGift() = default;
    virtual bool purchased() const = 0;
};

// Without the mall there is no gift on sale, so a floor bought never brings its button back.
class NullNoviceGift final : public NoviceGift {
public:
    bool purchased() const override { return true; }
};

using NoviceGiftPort = Port<NoviceGift, NullNoviceGift>;
