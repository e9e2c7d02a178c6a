#include <rapidjson/document.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <ostream>
#include <string>

#include "engine/Files.h"
#include "host/Commands.h"
#include "kit/JsonLoader.h"
#include "server/GameService.h"
#include "server/HttpServer.h"

// The game finds its servers in "configures/config_service.json" through the search paths, where
// the writable folder's "updateRes/" comes first; the host points it at the server it chose.
namespace {

constexpr const char* kModules[] = {"auth", "user", "friends", "compensate", "gift", "mining"};
constexpr const char* kTable = "updateRes/configures/config_service.json";
constexpr const char* kDatabase = "wareloft-server.db";

struct Embedded {
    // Empty: the server runs inside the host. "none": no server at all.
    std::string server;
    std::unique_ptr<wareloft::server::GameService> service;
    std::unique_ptr<wareloft::server::HttpServer> http;
};

Embedded& embedded() {
    static Embedded e;
    return e;
}

bool validServerUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// Every module at one URL; no URL at all plays offline (every request fails as unreachable).
bool writeTable(const std::string& url, std::ostream& err) {
    auto& files = engine::Files::instance();
    std::string folder = files.writablePath() + "updateRes/configures";
    if (!files.createDirectory(folder)) {
        err << "wareloft: cannot create " << folder << "\n";
        return false;
    }
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    rapidjson::Value release(rapidjson::kObjectType);
    if (!url.empty()) {
        rapidjson::Value modules(rapidjson::kArrayType);
        for (const char* m : kModules) modules.PushBack(rapidjson::StringRef(m), a);
        release.AddMember(rapidjson::Value(url.c_str(), a), modules, a);
    }
    doc.AddMember("release", release, a);
    // Hosts sharing a writable folder may write at once: each writes its own file, then renames.
    std::string target = files.writablePath() + kTable;
    std::string own = target + "." + std::to_string(::getpid());
    bool written = false;
    JsonLoader::store(doc, own, &written);
    if (!written || !files.rename(own, target)) {
        files.removeFile(own);
        err << "wareloft: cannot write " << target << "\n";
        return false;
    }
    return true;
}

const host::OptionRegistrar serverOption("--server", true, "--server URL|none",
                                         [](const std::string& value, std::ostream& err) {
    if (value != "none" && !validServerUrl(value)) {
        err << "wareloft: --server wants an http:// or https:// URL or \"none\", not \"" << value << "\"\n";
        return false;
    }
    embedded().server = value;
    return true;
});

const bool hooks = [] {
    host::addStartHook([](host::Context& ctx) {
        auto& e = embedded();
        if (e.server == "none") {
            ctx.out << "server: none, playing offline\n";
            return writeTable("", ctx.err);
        }
        if (!e.server.empty()) {
            ctx.out << "server: " << e.server << "\n";
            return writeTable(e.server, ctx.err);
        }
        std::string db = engine::Files::instance().writablePath() + kDatabase;
        try {
            wareloft::server::ServiceOptions options;
            options.dbPath = db;
            e.service = std::make_unique<wareloft::server::GameService>(options);
            e.http = std::make_unique<wareloft::server::HttpServer>(*e.service);
        } catch (const std::exception& ex) {
            ctx.err << "wareloft: cannot open the server database " << db << ": " << ex.what() << "\n";
            e.service.reset();
            return false;
        }
        int port = e.http->bind("127.0.0.1", 0);
        if (port < 0) {
            ctx.err << "wareloft: the embedded server cannot listen on 127.0.0.1\n";
            return false;
        }
        e.http->start();
        std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        if (!writeTable(url, ctx.err)) return false;
        // Printed once the game can find the server, so whoever reads it can use it at once.
        ctx.out << "server: listening on " << url << " (database " << db << ")" << std::endl;
        return true;
    });
    host::addStopHook([] {
        auto& e = embedded();
        if (e.http) e.http->stop();
        e.http.reset();
        e.service.reset();
    });
    return true;
}();

}  // namespace
