#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "server/Database.h"

namespace wareloft::server {

// How an account is keyed: by device id, or by market name and market id.
enum class AccountKind : int { Device = 0, Market = 1 };

struct Account {
    int64_t uid = 0;
    bool banned = false;
};

// Text either back end stores as it came: well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF) without NUL, which PostgreSQL cannot hold and would cut a text at.
bool storableText(std::string_view text);
// Every name and string in a parsed document, at any depth, is storable text.
bool storableStrings(const rapidjson::Value& root);

// Finds the account of the key or creates it with the next free uid. Runs inside the
// caller's write transaction.
Account findOrCreateAccount(Connection& conn, AccountKind kind, std::string_view marketName, std::string_view ident,
                            int64_t now);

// Checks an uploaded save and its snapshot and builds the stored snapshot text: the
// snapshot's own members with "uid" and "deep" set by the server. Returns a result code. The
// save's text must be storable text already (checked with the request it came in).
int buildSnapshot(const rapidjson::Value& snapshot, std::string_view saveText, int64_t uid, size_t maxSave,
                  size_t maxSnapshot, std::string& out);

// Appends text as a JSON string, byte for byte as RapidJSON's writer writes it.
void appendJsonString(std::string& out, std::string_view text);

// A save as it is stored: its text as a JSON string, so that a reply carries it as it stands.
std::string storedSave(std::string_view saveText);
// Appends a stored save to a reply as its JSON string. Saves stored as their bare text, as the
// server kept them before, read as well.
void appendStoredSave(std::string& out, std::string_view stored);

// Writes a player's save (as storedSave gives it) and snapshot in the caller's write transaction.
void storeSave(Connection& conn, int64_t uid, std::string_view snapshot, std::string_view stored, int64_t now);

// A reward list as the game reads it: an array of objects with integer "type", "cfgid"
// and "count" and only plain values. A single object counts as a list of one. On
// success out holds the list as compact JSON.
bool normaliseRewards(std::string_view json, std::string& out);

}  // namespace wareloft::server
