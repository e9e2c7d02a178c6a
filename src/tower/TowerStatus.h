#pragma once

// Status codes the tower's models post (NotificationImpl<T>, the model as sender).

enum BuildingStatus : int {
    BuildingStatus_RoughCreated = 0,
    BuildingStatus_RoughAdded = 1,
    BuildingStatus_DecorateStarted = 2,
    BuildingStatus_DecorateFinished = 3,
    BuildingStatus_Redecorated = 4,
    BuildingStatus_BasementActivated = 5,
    BuildingStatus_FloorMoved = 6,
};

enum FloorStatus : int {
    FloorStatus_Activated = 0,
    FloorStatus_FindGameStarted = 1,
    FloorStatus_FindGameEnded = 2,
};

enum DecoratingFloorStatus : int {
    DecoratingFloorStatus_Finished = 0,
};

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

enum HouseStatus : int {
    HouseStatus_Employed = 0,
    HouseStatus_Expelled = 1,
    HouseStatus_Expanded = 2,
    HouseStatus_LeftForWork = 3,
    HouseStatus_CameHome = 4,
};

enum WarehouseStatus : int {
    WarehouseStatus_Upgraded = 0,
    WarehouseStatus_Produced = 1,
};

enum VIPRoomStatus : int {
    VIPRoomStatus_Stored = 0,
    VIPRoomStatus_Used = 1,
    VIPRoomStatus_Expanded = 2,
    VIPRoomStatus_Available = 3,
};

enum ResidentStatus : int {
    ResidentStatus_Dressed = 0,
    ResidentStatus_ShopChanged = 1,
};

// What the human-resources register above the tower posts; the tower's house and shop boxes watch
// for residents hired and let go.
enum HRStatus : int {
    HRStatus_Generated = 0,
    HRStatus_Employed = 1,
    HRStatus_Expelled = 2,
};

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
