#pragma once

// The numbers that saves, tables and the server share, named once below every subsystem. The
// values are the stored ones: never renumber them.

// The keys of the player's resources, of prices and of resource rewards.
enum ResourceId : int {
    ResourceId_Gold = 2001,
    ResourceId_Diamond = 3001,
    ResourceId_Goods = 4001,
    ResourceId_Sinew = 5001,
    ResourceId_SlotsTicket = 6001,
};
