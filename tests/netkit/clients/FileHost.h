#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"

namespace netkit_test {

// A static file host on loopback: each path answers its status and body, any other path 404.
// Files may be changed while it serves; it logs every path asked for.
class FileHost {
public:
    FileHost() {
        server_.http().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            asked_.push_back(req.path);
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                res.set_content("missing", "text/plain");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/octet-stream");
        });
        server_.start();
    }

    void put(const std::string& path, std::string body, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = {status, std::move(body)};
    }
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> files_;
    std::vector<std::string> asked_;
    LoopbackServer server_;
};

}  // namespace netkit_test
