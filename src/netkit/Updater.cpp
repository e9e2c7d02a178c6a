/*
 * Checks a file host for newer versions and, when asked, fetches and installs the resource
 * packages it lists. A check takes up to two requests; its holder travels as their user data until
 * finish delivers the answer and frees it. checkVersionState stores that answer and performUpdate
 * acts on it, so the answer has to arrive first. Downloads then form a loop: each response is
 * written to a zip file and starts the next, and after the last one the packages are unpacked and
 * merged into the target. The steps share _info and _progress.currentIndex.
 */
#include "netkit/Updater.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/periphery/FileUtilsExt.h"
#include "kit/periphery/ViewComponent.h"
#include "kit/periphery/ZipFileUtils.h"
#include "netkit/CurlSupport.h"
#include "netkit/QDHttpClient.h"
#include "netkit/VersionManager.h"

namespace fs = std::filesystem;

namespace {

const char* kTag = "Updater";

std::unique_ptr<VersionUpdateInfo> failedInfo() {
    auto info = std::make_unique<VersionUpdateInfo>();
    info->state = VersionUpdateInfo::FAILED;
    return info;
}

// Ends a check: the holder is deleted here, so a caller must return without touching it again.
// Each path through a check has to reach this exactly once, or the holder leaks or is freed twice.
void finish(UpdaterCheckerCBHolder* holder, std::unique_ptr<VersionUpdateInfo> info) {
    if (holder->callback) holder->callback(std::move(info));
    delete holder;
}

UpdaterCheckerCBHolder* holderOf(QDHttpResponse* response) {
    return static_cast<UpdaterCheckerCBHolder*>(response->getHttpRequest()->getUserData());
}

// The request starts with a count of 1 and send takes its own reference, so the release here gives
// up only ours and the request lives until its response is handed on.
void get(const std::string& url, engine::Object* target, SEL_HttpResponse selector, void* userData) {
    auto* request = QDHttpRequest::make();
    request->setUrl(url);
    request->setResponseCallback(target, selector);
    request->setUserData(userData);
    QDHttpClient::getInstance()->send(request);
    request->release();
}

// A missing member, a string such as "12" or a fraction such as 1.5 all give def. The object must
// really be a JSON object, which the callers check first.
int intMember(const rapidjson::Value& object, const char* name, int def) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : def;
}

// Moves every file of the unpacked tree over the same place in the target.
bool mergeInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // The whole tree is listed before anything moves, because renaming files out of a directory
    // while iterating over it could upset the iteration.
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) return false;
    fs::create_directories(to, ec);
    for (const auto& entry : entries) {
        fs::path dest = to / fs::relative(entry, from, ec);
        if (ec) return false;
        // A directory is listed before its contents, so it exists in the target by the time its
        // files are moved. symlink_status does not follow links, so a symbolic link matches
        // neither branch and is not moved.
        if (fs::is_directory(fs::symlink_status(entry))) {
            fs::create_directories(dest, ec);
        } else if (fs::is_regular_file(fs::symlink_status(entry))) {
            // A rename works only within one file system; across two it sets ec and the merge ends
            // as failed.
            fs::rename(entry, dest, ec);
        }
        if (ec) return false;
    }
    return true;
}

}  // namespace

// The checker.

bool StdVersionChecker::hostUrl(const std::string& base, const std::string& channel, const std::string& tail,
                                std::string& out) {
    out = base + "/" + channel + "/" + tail;
    return out.size() <= kMaxUrl;
}

StdVersionChecker::StdVersionChecker() : _callbacker(new StdVerCheckerCallbacker) {}

// Gives up only the checker's own reference. A request still under way retains the call-backer as
// its target, so a late response still has an object to land on and its holder is still freed.
StdVersionChecker::~StdVersionChecker() { _callbacker->release(); }

void StdVersionChecker::checkUpdateInfo(const std::string& baseUrl, const std::string& channel, Callback callback) {
    auto* holder = new UpdaterCheckerCBHolder{baseUrl, channel, std::move(callback)};
    std::string url;
    if (!hostUrl(baseUrl, channel, "meta/latest.json", url)) {
        engine::logTag(engine::LogLevel::Warn, kTag, "latest-versions address too long");
        // Posted rather than called directly, to keep the promise that the call-back never runs
        // inside checkUpdateInfo.
        engine::MainThread::post([holder] { finish(holder, failedInfo()); });
        return;
    }
    engine::logTag(engine::LogLevel::Info, kTag, "updater lastest url : %s", url.c_str());
    get(url, _callbacker, httpresponse_selector(StdVerCheckerCallbacker::checkLastestVersionCB), holder);
}

void StdVerCheckerCallbacker::checkLastestVersionCB(QDHttpClient*, QDHttpResponse* response) {
    auto* holder = holderOf(response);
    rapidjson::Document doc;
    if (!QDHttpUtils::parseResponseToJsonDoc(response, doc) || !doc.IsObject()) {
        finish(holder, failedInfo());
        return;
    }
    // A missing or non-integer number counts as 0, so a document without both reads as version 0.0
    // and not as a failure.
    Version latest{intMember(doc, "app", 0), intMember(doc, "res", 0)};
    const Version& local = VersionManager::getInstance()->getVersion();
    // When something is newer the check is not finished yet: the same holder goes on to the list
    // request, and the caller hears nothing until that one is answered.
    if (latest > local) {
        engine::logTag(engine::LogLevel::Info, kTag, "has new version, lastest (%d.%d), local (%d.%d)", latest.app,
                       latest.res, local.app, local.res);
        std::string url;
        if (!StdVersionChecker::hostUrl(holder->baseUrl, holder->channel, "meta/list.json", url)) {
            finish(holder, failedInfo());
            return;
        }
        engine::logTag(engine::LogLevel::Info, kTag, "updater list url : %s", url.c_str());
        get(url, this, httpresponse_selector(StdVerCheckerCallbacker::checkListVersionCB), holder);
        return;
    }
    engine::logTag(engine::LogLevel::Info, kTag, "i am lastest version.");
    auto info = std::make_unique<VersionUpdateInfo>();
    info->appVersion = latest.app;
    info->resVersion = latest.res;
    finish(holder, std::move(info));
}

void StdVerCheckerCallbacker::checkListVersionCB(QDHttpClient*, QDHttpResponse* response) {
    auto* holder = holderOf(response);
    rapidjson::Document doc;
    if (!QDHttpUtils::parseResponseToJsonDoc(response, doc) || !doc.IsObject()) {
        finish(holder, failedInfo());
        return;
    }
    const Version& local = VersionManager::getInstance()->getVersion();
    auto info = std::make_unique<VersionUpdateInfo>();
    auto app = doc.FindMember("app");
    // A newer app takes precedence over resources. With local app 3 and a listed "ver" of 4 the
    // answer is NEW_APP, and the resource list is not read at all.
    if (app != doc.MemberEnd() && app->value.IsObject() && intMember(app->value, "ver", 0) > local.app) {
        info->state = VersionUpdateInfo::NEW_APP;
        info->appVersion = intMember(app->value, "ver", 0);
        auto url = app->value.FindMember("url");
        if (url != app->value.MemberEnd() && url->value.IsString()) info->url = url->value.GetString();
        finish(holder, std::move(info));
        return;
    }
    // Chosen even when no listed package turns out to be newer; the downloads are then empty and
    // resVersion becomes 0.
    info->state = VersionUpdateInfo::NEW_RES;
    auto res = doc.FindMember("res");
    if (res != doc.MemberEnd() && res->value.IsArray()) {
        for (const auto& entry : res->value.GetArray()) {
            // With local resource version 10, entries 12, 9 and 11 leave 12 and 11; sorted below
            // they become 11, 12, and resVersion is 12.
            if (!entry.IsObject() || intMember(entry, "ver", 0) <= local.res) continue;
            DownloadInfo d;
            d.version = intMember(entry, "ver", 0);
            d.size = intMember(entry, "s", 0);
            auto url = entry.FindMember("url");
            if (url != entry.MemberEnd() && url->value.IsString()) {
                // An entry's own address wins. Without a string there, version 12 is looked for at
                // "data/res-12.zip" under the base and channel; if that is too long the whole
                // check fails, since skipping one package would leave a gap.
                d.url = url->value.GetString();
            } else if (!StdVersionChecker::hostUrl(holder->baseUrl, holder->channel,
                                                   "data/res-" + std::to_string(d.version) + ".zip", d.url)) {
                finish(holder, failedInfo());
                return;
            }
            info->downloads.push_back(std::move(d));
        }
    }
    std::stable_sort(info->downloads.begin(), info->downloads.end(),
                     [](const DownloadInfo& a, const DownloadInfo& b) { return a.version < b.version; });
    info->resVersion = info->downloads.empty() ? 0 : info->downloads.back().version;
    finish(holder, std::move(info));
}

void DefaultHttpAppDownloader::download(VersionUpdateInfo* info) {
    if (!info || !netkit::isWebUrl(info->url)) {
        engine::logTag(engine::LogLevel::Warn, kTag, "no web address to open for the new app");
        return;
    }
    QD::ViewComponent::getInstance()->showWebBrowser(info->url);
}

// The observer.

void UpdaterHttpObserver::traceDownloadProgress(double expected, double received) {
    if (!_updater) return;
    UpdateProgress& p = _updater->_progress;
    // Reports that repeat the last numbers are dropped, so the listener hears only of changes.
    if (expected == p.bytesExpected && received == p.bytesReceived) return;
    p.bytesExpected = expected;
    p.bytesReceived = received;
    _updater->notifyProgress();
}

void UpdaterHttpObserver::performUpdateCB(QDHttpClient*, QDHttpResponse* response) {
    if (_updater) _updater->onPackageDownloaded(response);
}

// The updater.

Updater* Updater::createInstance(const std::string& baseUrl, const std::string& targetFolder, int timeout) {
    auto* updater = new Updater;
    const std::string writable = engine::Files::instance().writablePath();
    std::string target = targetFolder;
    if (target.empty() || target.back() != '/') target += '/';
    // rfind from position 0 tests only for a prefix: a folder already under the writable path is
    // kept, any other is resolved against it.
    if (target.rfind(writable, 0) != 0) target = QD::FileUtilsExt::getAbsolutePathByWriteablePath(target);
    updater->_baseUrl = baseUrl;
    updater->_targetFolder = target;
    updater->_downloadFolder = QD::FileUtilsExt::getAbsolutePathByWriteablePath("updater/download/");
    updater->_timeout = timeout;
    updater->_observer = new UpdaterHttpObserver(updater);
    updater->_appDownloader = std::make_unique<DefaultHttpAppDownloader>();
    updater->_checker = std::make_unique<StdVersionChecker>();
    return updater;
}

// Detaching has to come first: a request under way may keep the observer alive past the release,
// and its call-backs must then find no updater.
Updater::~Updater() {
    _observer->detach();
    _observer->release();
}

void Updater::notifyProgress() {
    if (_listener) _listener->onProgressNotify(this, &_progress);
}

void Updater::checkVersionState() {
    std::weak_ptr<int> alive = _alive;
    _checker->checkUpdateInfo(_baseUrl, QD::MarketChannelConfMgr::getInstance()->getMarketChannelName(),
                              [this, alive](std::unique_ptr<VersionUpdateInfo> info) {
        // Tested before any member is touched, because this may already be gone. _alive holds the
        // only lasting strong reference, so the weak one expires with the updater.
        if (alive.expired() || !info) return;
        if (info->state == VersionUpdateInfo::NEW_RES) {
            // downloadNextRes indexes the downloads up to this count, so it has to match the list
            // stored just below.
            _progress.packageCount = static_cast<int32_t>(info->downloads.size());
        }
        // The updater keeps ownership; a pointer the listener got from an earlier check is invalid
        // from here on.
        _info = std::move(info);
        if (_listener) _listener->onVersionStateNotify(this, _info.get());
    });
}

// Does nothing before an answer has arrived or when the check failed.
void Updater::performUpdate() {
    if (!_info) return;
    switch (_info->state) {
    case VersionUpdateInfo::UP_TO_DATE: updateComplete(); break;
    case VersionUpdateInfo::NEW_APP: downloadApp(); break;
    case VersionUpdateInfo::NEW_RES: downloadNextRes(); break;
    default: break;
    }
}

void Updater::downloadApp() {
    if (_appDownloader) _appDownloader->download(_info.get());
}

// Starts one package, or the unpacking when none is left. With two packages the calls find
// currentIndex at 0, 1 and 2: the first two fetch downloads[0] and downloads[1], the third
// unpacks.
void Updater::downloadNextRes() {
    if (_progress.currentIndex >= _progress.packageCount) {
        uncompressRes();
        return;
    }
    _progress.state = UpdateProgress::DOWNLOADING;
    const DownloadInfo& next = _info->downloads[static_cast<std::size_t>(_progress.currentIndex)];
    ++_progress.currentIndex;
    auto* client = QDHttpClient::getInstance();
    // The time-outs belong to the shared client, not to this request, so they also apply to
    // requests sent later.
    client->setTimeoutForConnect(_timeout);
    client->setTimeoutForRead(_timeout);
    auto* request = QDHttpRequest::make();
    request->setUrl(next.url);
    request->setProgressCallback(_observer, httpprogress_selector(UpdaterHttpObserver::traceDownloadProgress));
    request->setResponseCallback(_observer, httpresponse_selector(UpdaterHttpObserver::performUpdateCB));
    client->send(request);
    request->release();
}

// currentIndex was already raised when the package started, so the current one sits at
// currentIndex - 1. Before the first download, or out of range, the result is a default entry with
// version 0.
DownloadInfo Updater::getCurrentDownloadInfo() const {
    if (!_info || _progress.currentIndex < 1 ||
        static_cast<std::size_t>(_progress.currentIndex) > _info->downloads.size()) {
        return {};
    }
    return _info->downloads[static_cast<std::size_t>(_progress.currentIndex - 1)];
}

std::string Updater::getResZipFilePath(const std::string& folder, int32_t version) {
    return folder + std::to_string(version) + ".zip";
}

void Updater::onPackageDownloaded(QDHttpResponse* response) {
    if (!response->isSucceed()) {
        updateFailure("network error!");
        return;
    }
    std::error_code ec;
    fs::create_directories(_downloadFolder, ec);
    // Read before downloadNextRes moves the index on; until then it still names the package that
    // has just arrived.
    const DownloadInfo current = getCurrentDownloadInfo();
    const std::string path = getResZipFilePath(_downloadFolder, current.version);
    const std::string& body = response->getResponseData();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        updateFailure("fail to open temp file " + path);
        return;
    }
    bool written = std::fwrite(body.data(), 1, body.size(), file) == body.size();
    // Buffered data may reach the disk only at the close, so its result counts as well. fclose
    // stands first in the condition so that the file is closed even after a short write.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        updateFailure("fail to write temp file " + path);
        return;
    }
    // A listed size of 0 or less turns the comparison off.
    if (current.size > 0 && body.size() != static_cast<std::size_t>(current.size)) {
        updateFailure("package size mismatch");
        return;
    }
    downloadNextRes();
}

void Updater::uncompressRes() {
    _progress.state = UpdateProgress::UNPACKING;
    notifyProgress();
    std::error_code ec;
    fs::create_directories(_targetFolder, ec);
    // Every package unpacks beside the target first: a bad one leaves the target as it was.
    const fs::path staging = QD::FileUtilsExt::getAbsolutePathByWriteablePath("updater/staging/");
    // Leftovers of an interrupted run would otherwise be merged into the target along with the new
    // files.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    bool ok = !ec;
    if (_info) {
        // Packages unpack in ascending version order, and the first failure stops the loop before
        // the target is touched.
        for (const auto& d : _info->downloads) {
            if (!ok) break;
            ok = ZipFileUtils::uncompressZipFile(getResZipFilePath(_downloadFolder, d.version), staging.string() + "/");
        }
    }
    ok = ok && mergeInto(staging, _targetFolder);
    // Staging is removed after success and failure alike; ok already holds the outcome, so an
    // error here does not change it.
    fs::remove_all(staging, ec);
    if (!ok) {
        updateFailure("uncompress error!");
        return;
    }
    updateComplete();
}

// Reached after a merge and also directly for an up-to-date answer. The listener is told last,
// when the zip files have been cleaned up and the version is recorded.
void Updater::updateComplete() {
    cleanDownloadFiles();
    // A list with nothing newer names resource version 0; the local version never goes back.
    auto* versions = VersionManager::getInstance();
    if (_info && _info->resVersion > versions->getVersion().res) versions->updateResVersion(_info->resVersion);
    _progress.state = UpdateProgress::COMPLETE;
    notifyProgress();
}

void Updater::updateFailure(const std::string& message) {
    engine::logTag(engine::LogLevel::Warn, kTag, "update failed: %s", message.c_str());
    // Removes the packages that arrived intact too, not just the one that failed.
    cleanDownloadFiles();
    _progress.state = UpdateProgress::FAILED;
    _progress.message = message;
    notifyProgress();
}

void Updater::cleanDownloadFiles() {
    if (!_info) return;
    std::error_code ec;
    // Packages that were never fetched have no file, which remove does not treat as an error;
    // other errors are ignored.
    for (const auto& d : _info->downloads) fs::remove(getResZipFilePath(_downloadFolder, d.version), ec);
}

// Deletes the whole target folder, whatever put the files there, and leaves the recorded resource
// version unchanged.
void Updater::cleanUpdatedFiles() {
    std::error_code ec;
    fs::remove_all(_targetFolder, ec);
}
