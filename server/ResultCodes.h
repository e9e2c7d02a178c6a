#pragma once

// Every "__state" the server puts in a reply. 505 is the client's own code for an
// unreadable reply; the server never sends it. The project's own failure codes start
// at 601 so they can collide neither with 505 nor with 511/512.
namespace wareloft::server {

enum ResultCode : int {
    kOk = 200,                 // success; the reply carries the action's result
    kTokenInvalid = 511,       // the sign-in token is unknown or has expired; sign in again
    kAccountBanned = 512,      // fatal: the account is banned
    kMalformedRequest = 601,   // the request is not a POST, has a bad %-escape, or is not one JSON object
    kBadMember = 602,          // a member is missing, of the wrong type, too long or out of range
    kBodyTooLarge = 603,       // the request body is larger than the server accepts
    kUnknownAction = 604,      // the server does not know the action
    kNoSuchPlayer = 605,       // the player asked for does not exist
    kNoSave = 606,             // the player has not uploaded a save yet
    kSelfTarget = 607,         // the player cannot act on themself here
    kAlreadyFriend = 608,      // the two players are already friends
    kNotFriend = 609,          // the two players are not friends
    kFindGameNotUsable = 610,  // the find game in that tower is still cooling down
    kAlreadyCaught = 611,      // another player has already caught that friend as a miner
    kGiftCodeUnknown = 612,    // the gift code does not exist
    kGiftCodeUsed = 613,       // the player has already used that gift code
    kSaveInvalid = 614,        // the uploaded save or snapshot is not valid
    kSaveTooLarge = 615,       // the uploaded save or snapshot is too large
    kNoDeviceId = 616,         // the device gave no id of its own; sign-in needs one
    kFriendListFull = 617,     // one of the two players already has as many friends as the server allows
    kServerBusy = 618,         // the server holds as many requests as its memory allows; try again shortly
    kServerError = 650,        // the server could not complete the request; try again later
};

struct ResultCodeInfo {
    int code;
    const char* meaning;
};

// The same list as data, for tools that fill the codes table.
inline constexpr ResultCodeInfo kResultCodes[] = {
    {kOk, "success"},
    {kTokenInvalid, "the sign-in token is unknown or has expired; sign in again"},
    {kAccountBanned, "the account is banned"},
    {kMalformedRequest, "the request is not a POST, has a bad %-escape, or is not one JSON object"},
    {kBadMember, "a member is missing, of the wrong type, too long or out of range"},
    {kBodyTooLarge, "the request body is larger than the server accepts"},
    {kUnknownAction, "the server does not know the action"},
    {kNoSuchPlayer, "the player asked for does not exist"},
    {kNoSave, "the player has not uploaded a save yet"},
    {kSelfTarget, "the player cannot act on themself here"},
    {kAlreadyFriend, "the two players are already friends"},
    {kNotFriend, "the two players are not friends"},
    {kFindGameNotUsable, "the find game in that tower is still cooling down"},
    {kAlreadyCaught, "another player has already caught that friend as a miner"},
    {kGiftCodeUnknown, "the gift code does not exist"},
    {kGiftCodeUsed, "the player has already used that gift code"},
    {kSaveInvalid, "the uploaded save or snapshot is not valid"},
    {kSaveTooLarge, "the uploaded save or snapshot is too large"},
    {kNoDeviceId, "the device gave no id of its own; sign-in needs one"},
    {kFriendListFull, "one of the two players already has as many friends as the server allows"},
    {kServerBusy, "the server holds as many requests as its memory allows; try again shortly"},
    {kServerError, "the server could not complete the request; try again later"},
};

}  // namespace wareloft::server
