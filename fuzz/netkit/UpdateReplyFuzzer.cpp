/*
 * Runs each input through three readers in turn: as JSON for the version and server records, as a
 * template for the check URL, and as the body of a finished version-list request. The last is
 * built by hand, with no network, and its findings are checked in the holder's callback.
 */
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "kit/JsonLoader.h"
#include "netkit/GameServerListProvider.h"
#include "netkit/QDHttpClient.h"
#include "netkit/Updater.h"
#include "netkit/VersionManager.h"
#include "netkit/WeakPackageManger.h"
#include "netkit/WeakVersionInfo.h"

// Update-check replies, server-list entries, version lists and check templates: all come from hosts
// the app does not control.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    rapidjson::Document doc;
    if (JsonLoader::parseText(doc, text)) {
        WeakVersionInfo record;
        record.initWithJson(doc);
        GameServer server;
        // The root decides the result: "[]" parses but must be refused.
        if (GameServer::fromJson(doc, server) != doc.IsObject()) std::abort();
        (void)server.toString();
    }

    std::string url;
    // The length limit binds only when formatting succeeds.
    if (WeakPackageManger::formatCheckUrl(text, 4, 7, "dev", 2, url) && url.size() > WeakPackageManger::kMaxCheckUrl) {
        std::abort();
    }

    // The version list, read as the checker reads it, must list only newer packages, in order.
    auto* request = QDHttpRequest::make();
    auto* holder = new UpdaterCheckerCBHolder;
    holder->baseUrl = "http://host";
    holder->channel = "dev";
    holder->callback = [](std::unique_ptr<VersionUpdateInfo> info) {
        const int local = VersionManager::getInstance()->getVersion().res;
        int previous = local;
        for (const auto& d : info->downloads) {
            // With local 5, a list of 6, 6, 8 passes; a 5 fails the first test, and 7 after 8 the
            // second.
            if (d.version <= local || d.version < previous) std::abort();
            previous = d.version;
        }
    };
    request->setUserData(holder);
    auto* response = new QDHttpResponse(request);
    response->responseData() = text;
    // Success and status 200 are fixed, so only the body varies.
    response->setResult(true, 200, "");
    auto* callbacker = new StdVerCheckerCallbacker;
    callbacker->checkListVersionCB(nullptr, response);
    callbacker->release();
    response->release();
    request->release();
    return 0;
}
