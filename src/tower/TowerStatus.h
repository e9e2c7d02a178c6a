#pragma once

#include <memory>
#include <vector>

#include "framework/StatusChannel.h"

// Status codes the tower's models post (NotificationImpl<T>, the model as sender), each type with
// the one payload its codes fill in.

class BuildingInfo;
class DecoratingFloorInfo;
class FloorInfoBase;
class HumanResourceInfo;
class OrderInfo;
class ResidentInfo;
class WarehouseCfg;

enum BuildingStatus : int {
    BuildingStatus_RoughCreated = 0,
    BuildingStatus_RoughAdded = 1,
    BuildingStatus_DecorateStarted = 2,
    BuildingStatus_DecorateFinished = 3,
    BuildingStatus_Redecorated = 4,
    BuildingStatus_BasementActivated = 5,
    BuildingStatus_FloorMoved = 6,
};

struct BuildingEvent {
    // RoughCreated: the new rough. DecorateStarted, DecorateFinished, Redecorated: the floor that
    // goes, and `successor` the one in its place.
    FloorInfoBase* floor = nullptr;
    FloorInfoBase* successor = nullptr;
    // FloorMoved: the two numbers that changed places, the move's target first.
    int target = 0;
    int source = 0;
    // BasementActivated: the basement now open.
    int basement = 0;
};

template <>
struct StatusChannel<BuildingStatus> : ChannelTypes<BuildingInfo*, BuildingEvent> {};

enum FloorStatus : int {
    FloorStatus_Activated = 0,
    FloorStatus_FindGameStarted = 1,
    FloorStatus_FindGameEnded = 2,
};

struct FloorEvent {
    // FindGameStarted, FindGameEnded: the player's avatar, who plays it.
    ResidentInfo* avatar = nullptr;
};

template <>
struct StatusChannel<FloorStatus> : ChannelTypes<FloorInfoBase*, FloorEvent> {};

enum DecoratingFloorStatus : int {
    DecoratingFloorStatus_Finished = 0,
};

template <>
struct StatusChannel<DecoratingFloorStatus> : ChannelTypes<DecoratingFloorInfo*, NoPayload> {};

enum ShopStatus : int {
    ShopStatus_StartSell = 0,
    ShopStatus_SellFinished = 1,
    ShopStatus_ReceiveGold = 2,
    ShopStatus_HireWorker = 3,
    ShopStatus_FireWorker = 4,
    ShopStatus_Cooperation = 6,
    ShopStatus_StuffDropped = 7,
    ShopStatus_StuffReceived = 8,
    ShopStatus_Upgraded = 9,
    ShopStatus_ExhibitionUpgraded = 10,
};

struct ShopEvent {
    // HireWorker, FireWorker.
    ResidentInfo* resident = nullptr;
    // StartSell, SellFinished, ReceiveGold.
    OrderInfo* order = nullptr;
    // StuffDropped, StuffReceived: the material.
    int stuff = 0;
    // Upgraded: the new level.
    int level = 0;
    // ExhibitionUpgraded: the slot upgraded.
    int slot = 0;
    // Cooperation: the floors in the shop's run.
    int cooperating = 0;
};

// Sent by the floor, typed as the floor views hold it.
template <>
struct StatusChannel<ShopStatus> : ChannelTypes<FloorInfoBase*, ShopEvent> {};

enum HouseStatus : int {
    HouseStatus_Employed = 0,
    HouseStatus_Expelled = 1,
    HouseStatus_Expanded = 2,
    HouseStatus_LeftForWork = 3,
    HouseStatus_CameHome = 4,
};

struct HouseEvent {
    // Expelled, LeftForWork, CameHome.
    ResidentInfo* resident = nullptr;
    // Employed: the residents who moved in.
    const std::vector<ResidentInfo*>* residents = nullptr;
    // Expanded: the beds added.
    int beds = 0;
};

// Sent by the floor, typed as the floor views hold it.
template <>
struct StatusChannel<HouseStatus> : ChannelTypes<FloorInfoBase*, HouseEvent> {};

enum WarehouseStatus : int {
    WarehouseStatus_Upgraded = 0,
    WarehouseStatus_Produced = 1,
};

struct WarehouseEvent {
    // Produced: the goods made.
    float goods = 0.0F;
    // Upgraded: the new level.
    WarehouseCfg* level = nullptr;
};

// Sent by the floor, typed as the floor views hold it.
template <>
struct StatusChannel<WarehouseStatus> : ChannelTypes<FloorInfoBase*, WarehouseEvent> {};

enum VIPRoomStatus : int {
    VIPRoomStatus_Stored = 0,
    VIPRoomStatus_Used = 1,
    VIPRoomStatus_Expanded = 2,
    VIPRoomStatus_Available = 3,
};

struct VIPRoomEvent {
    // Stored, Used: the guest and the slot.
    ResidentInfo* guest = nullptr;
    int slot = 0;
};

// Sent by the floor, typed as the floor views hold it.
template <>
struct StatusChannel<VIPRoomStatus> : ChannelTypes<FloorInfoBase*, VIPRoomEvent> {};

enum ResidentStatus : int {
    ResidentStatus_Dressed = 0,
    ResidentStatus_ShopChanged = 1,
};

// The resident who changed (the player's avatar for Dressed).
template <>
struct StatusChannel<ResidentStatus> : ChannelTypes<ResidentInfo*, NoPayload> {};

// What the human-resources register above the tower posts; the tower's house and shop boxes watch
// for residents hired and let go.
enum HRStatus : int {
    HRStatus_Generated = 0,
    HRStatus_Employed = 1,
    HRStatus_Expelled = 2,
};

struct HREvent {
    // Expelled: the resident let go.
    ResidentInfo* resident = nullptr;
    // Generated: the new candidates.
    const std::vector<std::unique_ptr<ResidentInfo>>* candidates = nullptr;
};

template <>
struct StatusChannel<HRStatus> : ChannelTypes<HumanResourceInfo*, HREvent> {};

enum FloorType : int {
    FloorType_Shop = 1,
    FloorType_House = 2,
    FloorType_Rough = 4,
    FloorType_Decorating = 5,
    FloorType_Warehouse = 6,
    FloorType_VIPRoom = 7,
};

enum DecorateFloorType : int {
    DecorateFloorType_House = 0,
    DecorateFloorType_Shop = 1,
    // Speciality designs sold in the mall.
    DecorateFloorType_Specialty = 2,
};

enum ShopWorkerPostion : int {
    ShopWorkerPostion_Buyer = 0,
    ShopWorkerPostion_Seller = 1,
    ShopWorkerPostion_None = 3,
};

// Kinds of the avatar's decoration bonuses.
enum ProfileAdditionType : int {
    ProfileAdditionType_Goods = 1,
    ProfileAdditionType_Gold = 2,
    ProfileAdditionType_Decoration = 3,
    ProfileAdditionType_Warehouse = 4,
    ProfileAdditionType_Elevator = 5,
};

// Kinds of timed items.
enum ItemAdditionType : int {
    ItemAdditionType_Decoration = 1,
    ItemAdditionType_SellTime = 2,
    ItemAdditionType_Gold = 3,
    ItemAdditionType_Goods = 4,
    ItemAdditionType_Warehouse = 5,
};
