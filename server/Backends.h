#pragma once

#include <memory>
#include <string>

#include "server/Database.h"

namespace wareloft::server {

// Both throw DbError when the database cannot be opened.
std::unique_ptr<Backend> openSqlite(const std::string& path);
std::unique_ptr<Backend> openPostgres(const std::string& uri);

}  // namespace wareloft::server
