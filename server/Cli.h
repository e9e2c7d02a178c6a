#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Database.h"
#include "server/GameService.h"
#include "server/HttpServer.h"

namespace wareloft::server {

struct ServerCommand {
    std::string host;
    int port = 0;
    std::string portFile;
    std::string seedFile;
    bool help = false;  // --help or -h: print the usage and serve nothing
    ServiceOptions options;
    HttpOptions http;
};

extern const char* const kUsage;

// The serving command line (without the program name). Empty with a message on error;
// with help set and nothing else checked when it asks for the usage.
std::optional<ServerCommand> parseServerArgs(const std::vector<std::string>& args, std::string& error);

// "admin --db DB COMMAND ..." without the word "admin". Returns the exit status.
int runAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Applies a seed document: {"players": [{"did", "snapshot", "save" or "saveStr"}],
// "friends": [[did, did]], "gifts": [{"code", "value"}]}. Accounts are keyed on the
// device id; a seeded save is written only for a player who has none, so a restart
// never rolls a player back. Throws std::runtime_error with the reason on bad input.
void applySeed(Connection& conn, std::string_view json, int64_t now, const ServiceOptions& options);

}  // namespace wareloft::server
