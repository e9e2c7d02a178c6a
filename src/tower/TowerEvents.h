#pragma once

#include <vector>

#include "framework/Port.h"

class DecoratingFloorInfo;
class FloorInfoBase;
class HouseInfo;
class OrderInfo;
class ResidentInfo;
class VIPRoomInfo;
class WarehouseInfo;
enum ElevatorTaskType : int;

// What happened in the tower, told to the achievements and the statistics above it. Nobody needs
// to hear: each event does nothing unless overridden.
class TowerEvents {
public:
    virtual ~TowerEvents() = default;
    // A floor bought at the roof.
    virtual void buildFloor(FloorInfoBase*) {}
    virtual void decorateFloor(DecoratingFloorInfo*) {}
    virtual void startSell(OrderInfo*) {}
    virtual void expandHouse(HouseInfo*) {}
    virtual void upgradeWarehouse(WarehouseInfo*) {}
    virtual void activateVIPRoom(VIPRoomInfo*) {}
    virtual void employResidents(const std::vector<ResidentInfo*>&) {}
    // former is the resident the hired one replaced at its post, or null.
    virtual void hireResident(ResidentInfo* /*hired*/, ResidentInfo* /*former*/) {}
    virtual void fireResidents(const std::vector<ResidentInfo*>&) {}
    virtual void expelResidents(ResidentInfo*) {}
    virtual void finishElevatorTask(ElevatorTaskType) {}
    // One delivery of the elevator, counted in the statistics.
    virtual void countElevatorDelivery() {}
};

class NullTowerEvents final : public TowerEvents {};

using TowerEventsPort = Port<TowerEvents, NullTowerEvents>;
