#pragma once

#include <vector>

#include "framework/Port.h"

class BuildableFloorInfo;

// The mall's speciality designs, which the decoration box offers beside the tower's own; the mall
// lives above the tower library.
class MallDesigns {
public:
    virtual ~MallDesigns() = default;
    // Builds the mall's purchasable lists again from the tables, before its tab opens.
    virtual void refreshLists() = 0;
    // The speciality designs not yet in the tower.
    virtual std::vector<BuildableFloorInfo*> specialtyDesigns() const = 0;
};

// Without the mall there is nothing to refresh and no speciality design.
class NullMallDesigns final : public MallDesigns {
public:
    void refreshLists() override {}
    std::vector<BuildableFloorInfo*> specialtyDesigns() const override { return {}; }
};

using MallDesignsPort = Port<MallDesigns, NullMallDesigns>;
