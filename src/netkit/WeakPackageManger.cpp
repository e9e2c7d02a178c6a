/*
 * Looks for newer resource and app packages, fetches them on detached threads and swaps new
 * resources in. A check fills a URL template, reads one JSON reply and posts the parsed record, or
 * null, to the main thread. A download runs in startDownload's worker, which transfers, compares
 * size and digest, unpacks if asked, and posts to deliverDone. For resources the stored call-back
 * is applyResources, which renames folders and records the package. Workers use copies of their
 * inputs and leave the call-backs to posted tasks; the shared Workers record counts them and tells
 * them to stop at shutdown.
 */
#include "netkit/WeakPackageManger.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/periphery/FileUtilsExt.h"
#include "kit/periphery/ZipFileUtils.h"
#include "netkit/CurlSupport.h"

namespace {

const char* kTag = "WeakPackageManger";

// The detached workers, counted so that shutdown (and tests) can wait for them to end.
struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    // Atomic because the transfers poll it without taking the mutex, which guards only the count.
    std::atomic<bool> abort{false};
};

Workers& workers() {
    // Allocated and never freed, so a detached thread still running while statics are destroyed
    // finds the mutex and counter alive.
    static Workers* w = new Workers;
    return *w;
}

template <class Fn>
void startWorker(Fn fn) {
    auto& w = workers();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        // Counted before the thread exists. If the thread counted itself, a waitForWorkers called
        // right after this could see zero and return too early.
        ++w.running;
    }
    std::thread([fn = std::move(fn)]() mutable {
        fn();
        auto& w = workers();
        std::lock_guard<std::mutex> lock(w.mutex);
        // Lowered under the mutex, so a waiter cannot miss the change between testing the count
        // and going to sleep.
        --w.running;
        w.idle.notify_all();
    }).detach();
}

std::string withSlash(std::string folder) {
    // An empty folder stays empty and does not turn into "/", so removeResCache can still tell
    // that no target is set.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Gives the plain folder name for renaming and removal: "updateRes//" becomes "updateRes". A lone
// "/" is kept, and an empty name stays empty.
std::string withoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

struct CheckSink {
    std::string body;
    bool tooLong = false;
};

size_t collectCheckBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<CheckSink*>(user);
    size_t bytes = size * count;
    // Tested before appending, so the body never grows past the limit. Returning 0 for a non-empty
    // block makes libcurl end the transfer with a write error.
    if (sink->body.size() + bytes > WeakPackageManger::kMaxCheckReply) {
        sink->tooLong = true;
        return 0;
    }
    sink->body.append(data, bytes);
    return bytes;
}

// A result other than 0 makes libcurl abort the transfer, so a waiting shutdown need not sit
// through a long reply.
int abortOnShutdown(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return workers().abort.load() ? 1 : 0; }

struct DownloadSink {
    FILE* file = nullptr;
    bool reportProgress = false;
    std::function<void(int, int)> post;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<DownloadSink*>(user);
    // fwrite counts items, so the product is the number of bytes written. On a full disk it falls
    // short of what libcurl passed in, and the transfer fails with a write error.
    return std::fwrite(data, size, count, sink->file) * size;
}

int downloadProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* sink = static_cast<DownloadSink*>(user);
    if (sink->reportProgress) {
        // The total is 0 as long as the size is unknown, and the 1 avoids dividing by zero. With
        // 512 of 2048 bytes received the percentage is 51200 / 2048 = 25.
        curl_off_t whole = total == 0 ? 1 : total;
        sink->post(static_cast<int>(now), static_cast<int>(now * 100 / whole));
    }
    return workers().abort.load() ? 1 : 0;
}

FILE* openFresh(const std::string& path) {
    ::unlink(path.c_str());
    // The old entry is unlinked first, so a link at this path is removed and its target left
    // alone. O_NOFOLLOW makes the open fail if a link stands there again.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds; on failure it has to be closed here
    // or it would leak.
    if (!file) ::close(fd);
    return file;
}

// The file's SHA-256 in lower-case hex; empty when it cannot be read.
std::string fileSha256(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    unsigned char buffer[16384];
    while (ok) {
        size_t read = std::fread(buffer, 1, sizeof buffer, file);
        if (read > 0) ok = EVP_DigestUpdate(ctx, buffer, read) == 1;
        // A short read means the end of the file or an error. The ferror test after the loop tells
        // them apart, so a half-read file gives no digest.
        if (read < sizeof buffer) break;
    }
    ok = ok && !std::ferror(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    // Freeing a null context is allowed, so this one path serves success and failure alike.
    EVP_MD_CTX_free(ctx);
    std::fclose(file);
    if (!ok) return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x3F is written as "3f".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

bool sameDigest(const std::string& announced, const std::string& actual) {
    // An empty actual digest means that the file could not be read, and that must not count as a
    // match.
    if (announced.size() != actual.size() || actual.empty()) return false;
    for (std::size_t i = 0; i < announced.size(); ++i) {
        char c = announced[i];
        // Only the announced text is folded to lower case; fileSha256 already writes the other
        // that way.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (c != actual[i]) return false;
    }
    return true;
}

// Why the downloaded file is not the package the record announced, or null when it is.
const char* packageMismatch(const std::string& path, const WeakVersionInfo& record) {
    // The size is compared first because it needs no reading of the file. A size of 0 or less, or
    // an empty digest, means that value was not announced, and its test is skipped.
    if (record.packageSize > 0) {
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        if (ec || size != static_cast<std::uintmax_t>(record.packageSize)) return "its size is not the announced one";
    }
    if (!record.sha256.empty() && !sameDigest(record.sha256, fileSha256(path)))
        return "its digest is not the announced one";
    return nullptr;
}

// Logs why and answers false on a later frame; nothing is fetched.
void refuseDownload(const char* why, const WeakPackageManger::DoneCallback& done) {
    engine::logTag(engine::LogLevel::Warn, kTag, "%s", why);
    // The task takes its own copy of done, since the reference may be gone by the time it runs.
    engine::MainThread::post([done] {
        if (done) done(false);
    });
}

bool registerShutdown() {
    engine::onShutdown([] {
        // The flag goes up before the wait, so running transfers end at their next progress call
        // and the wait of up to 30 seconds is usually short. It is lowered afterwards, so that
        // workers started later are not aborted at once.
        workers().abort = true;
        WeakPackageManger::waitForWorkers(30);
        workers().abort = false;
    });
    return true;
}

}  // namespace

WeakPackageManger* WeakPackageManger::getInstance() {
    // The initialiser of a local static runs once, so the shutdown hook is registered once,
    // together with the first use.
    static WeakPackageManger* instance = [] {
        registerShutdown();
        return new WeakPackageManger;
    }();
    return instance;
}

int WeakPackageManger::init(const std::string& packagePath, const std::string& target, const std::string& resPath) {
    // The zip helpers reach the kit's file singleton; it is made here, on the main thread.
    QD::FileUtilsExt::getInstance();
    netkit::curlGlobalInit();
    const std::string writable = engine::Files::instance().writablePath();
    targetFolder = withSlash(target);
    tempFolder = writable + "resTmp/";
    // A file that does not parse leaves its record as it was.
    if (auto doc = JsonLoader::parse(packagePath)) packageInfo.initWithJson(*doc);
    if (auto doc = JsonLoader::parse(resPath)) resInfo.initWithJson(*doc);
    if (auto update = JsonLoader::parse(writable + "update.json")) {
        int pkg = JsonUtils::getInt(*update, "pkg", 0);
        // Resources fetched under an older app package are dropped: with "pkg" 5 on record and
        // package 6 installed, the folder and update.json go. A missing "pkg" counts as 0. Without
        // an update.json there is nothing to compare and nothing is removed.
        if (pkg < packageInfo.versionCode) {
            engine::logTag(engine::LogLevel::Info, kTag, "resources of package %d dropped for package %d", pkg,
                           packageInfo.versionCode);
            removeResCache();
        }
    }
    return 0;
}

int WeakPackageManger::initForGame() {
    return getInstance()->init("configures/config_package.json",
                               engine::Files::instance().writablePath() + "updateRes/", "configures/config_res.json");
}

void WeakPackageManger::removeResCache() {
    auto& files = engine::Files::instance();
    // Before init the target is empty, and no directory is removed then.
    if (!targetFolder.empty()) files.removeDirectory(withoutSlash(targetFolder));
    files.removeFile(files.writablePath() + "update.json");
}

void WeakPackageManger::checkResUpdate(CheckCallback callback) { checkUpdate(resInfo, std::move(callback)); }

void WeakPackageManger::checkPackageUpdate(CheckCallback callback) { checkUpdate(packageInfo, std::move(callback)); }

bool WeakPackageManger::formatCheckUrl(const std::string& pattern, int32_t packageCode, int32_t resCode,
                                       const std::string& channel, int platform, std::string& out) {
    // The template comes from a record file, which an applied package may replace: it is filled
    // here, never handed to printf.
    const char kinds[] = {'d', 'd', 's', 'd'};
    const std::string values[] = {std::to_string(packageCode), std::to_string(resCode), channel,
                                  std::to_string(platform)};
    std::size_t next = 0;
    out.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A single % at the very end has no kind after it, so the template is refused.
        if (i + 1 >= pattern.size()) return false;
        char kind = pattern[++i];
        if (kind == '%') {
            out += '%';
        } else if (next < 4 && kind == kinds[next]) {
            out += values[next++];
        } else {
            return false;
        }
    }
    return out.size() <= kMaxCheckUrl;
}

void WeakPackageManger::checkUpdate(const WeakVersionInfo& record, CheckCallback callback) {
    netkit::curlGlobalInit();
    busy = true;
    std::string url;
    // Both kinds of check send the package code and the resource code; only the template differs
    // with the record.
    bool formatted = formatCheckUrl(record.checkURL, packageInfo.versionCode, resInfo.versionCode,
                                    QD::MarketChannelConfMgr::getInstance()->getMarketChannelName(), 2, url);
    if (!formatted) {
        engine::logTag(engine::LogLevel::Warn, kTag, "check template refused");
        busy = false;
        // The caller gets null here just as after a failed transfer, and also on a later frame, so
        // it needs only one failure path.
        engine::MainThread::post([callback = std::move(callback)] {
            if (callback) callback(nullptr);
        });
        return;
    }
    startWorker([this, url = std::move(url), callback = std::move(callback)]() mutable {
        std::shared_ptr<WeakVersionInfo> found;
        if (CURL* curl = curl_easy_init()) {
            CheckSink sink;
            netkit::curlCommonOptions(curl);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectCheckBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
            // Together with the next line this gives up when the transfer stays below 5 bytes a
            // second for one second.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 5L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            // libcurl leaves the progress function uncalled unless this is 0, and the transfer
            // could then not be stopped at shutdown.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnShutdown);
            CURLcode result = curl_easy_perform(curl);
            long code = netkit::curlResponseCode(curl);
            curl_easy_cleanup(curl);
            // The whole body is one object: libcurl may hand it over in any number of blocks.
            if (result == CURLE_OK && code == 200 && !sink.tooLong) {
                rapidjson::Document doc;
                if (JsonLoader::parseText(doc, sink.body) && doc.IsObject()) {
                    found = std::make_shared<WeakVersionInfo>();
                    found->initWithJson(doc);
                }
            }
        }
        // Cleared on the worker before the answer is posted, so busy can already be false while
        // the call-back is still waiting for its turn.
        busy = false;
        engine::MainThread::post([found, callback = std::move(callback)] {
            // The task's shared pointer keeps the record alive during the call only; a caller that
            // needs it later must copy it.
            if (callback) callback(found.get());
        });
    });
}

void WeakPackageManger::updateRes(const WeakVersionInfo& record, DoneCallback done, ProgressCallback progress) {
    if (refusedWhileDownloading(done)) return;
    // A package replaces tables, layouts and shaders, which the search paths then read first.
    if (!netkit::isHttpsOrLoopbackUrl(record.downloadURL)) {
        refuseDownload("resource package refused: it does not come over https", done);
        return;
    }
    const std::string path = engine::Files::instance().writablePath() + "pack.zip";
    // The wrapper is stored as the download's call-back in place of done, so the caller hears how
    // the swap went and not merely that the file arrived. It keeps its own copy of the record for
    // applyResources.
    startDownload(
        path, record, Stage::UnpackResources,
        [this, record, done = std::move(done)](bool ok) { applyResources(record, done, ok); }, std::move(progress));
}

void WeakPackageManger::download(const std::string& path, const WeakVersionInfo&, const WeakVersionInfo& record,
                                 DoneCallback done, ProgressCallback progress) {
    if (refusedWhileDownloading(done)) return;
    // Stage::None leaves the file at the given path without unpacking it. The announced size and
    // digest are still compared.
    startDownload(path, record, Stage::None, std::move(done), std::move(progress));
}

void WeakPackageManger::updatePackage(const WeakVersionInfo& record, DoneCallback done, ProgressCallback progress) {
    if (refusedWhileDownloading(done)) return;
    if (netkit::isWebUrl(record.downloadURL)) {
        rapidjson::Document args(rapidjson::kObjectType);
        JsonUtils::addString(args, args, "url", record.downloadURL);
        NativeInvoker::getInstance()->invokeNativeAsync("openBrowser", &args);
    }
    // The installer runs what it is given: only a file that came over https as the whole file
    // announced (and with the announced digest, where there is one) goes to it.
    if (!netkit::isHttpsUrl(record.downloadURL)) {
        refuseDownload("app package refused: it does not come over https", done);
        return;
    }
    // packageMismatch skips the size test when no size is announced, so such a record is turned
    // away before the transfer.
    if (record.packageSize <= 0) {
        refuseDownload("app package refused: its size is not announced", done);
        return;
    }
    const std::string path = engine::Files::instance().writablePath() + "pack.apk";
    startDownload(
        path, record, Stage::None,
        [done = std::move(done)](bool ok) {
        // On success the native installer takes over and done is not called; the caller hears only
        // of a failure.
        if (ok) {
            rapidjson::Document empty(rapidjson::kObjectType);
            NativeInvoker::getInstance()->invokeNativeAsync("installPackage", &empty);
        } else if (done) {
            done(false);
        }
        },
        std::move(progress));
}

bool WeakPackageManger::refusedWhileDownloading(const DoneCallback& done) {
    // The flag stays set until deliverDone runs, which is later than the end of the worker. A file
    // that has arrived but is not yet applied therefore still blocks the next download.
    if (!downloading) return false;
    // Two transfers into one file (and one unpacking folder) would spoil both. The caller hears
    // of it directly: nothing of the running download may be touched.
    refuseDownload("a download is under way; another is refused", done);
    return true;
}

void WeakPackageManger::startDownload(const std::string& path, const WeakVersionInfo& record, Stage stage,
                                      DoneCallback done, ProgressCallback progress) {
    netkit::curlGlobalInit();
    QD::FileUtilsExt::getInstance();
    downloading = true;
    progressCallback = std::move(progress);
    doneCallback = std::move(done);
    busy = true;
    // Worked out here so that the worker never reads progressCallback, which belongs to the posted
    // tasks.
    const bool report = static_cast<bool>(progressCallback);
    // The folder is copied for the worker, and an empty name tells it not to unpack.
    const std::string unpackTo = stage == Stage::UnpackResources ? tempFolder : std::string();
    engine::logTag(engine::LogLevel::Info, kTag, "download %s", record.downloadURL.c_str());
    startWorker([this, path, record, report, unpackTo] {
        bool ok = false;
        long code = -1;
        CURLcode result = CURLE_FAILED_INIT;
        FILE* file = openFresh(path);
        if (file) {
            if (CURL* curl = curl_easy_init()) {
                DownloadSink sink;
                sink.file = file;
                sink.reportProgress = report;
                sink.post = [this](int received, int percent) {
                    engine::MainThread::post([this, received, percent] {
                        // Looked up when the task runs, not when the progress was measured, so a
                        // call-back cleared in the meantime is simply skipped.
                        if (progressCallback) progressCallback(received, percent);
                    });
                };
                netkit::curlCommonOptions(curl);
                curl_easy_setopt(curl, CURLOPT_URL, record.downloadURL.c_str());
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
                curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
                // With the next line this ends a transfer that stays under one byte a second for
                // five seconds.
                curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
                curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
                curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
                curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, downloadProgress);
                curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
                result = curl_easy_perform(curl);
                code = netkit::curlResponseCode(curl);
                curl_easy_cleanup(curl);
            }
            // fclose writes out what is still buffered, so a full disk may show only here. It has
            // to come before the size and digest tests, which read the file by its path.
            if (std::fclose(file) != 0 && result == CURLE_OK) result = CURLE_WRITE_ERROR;
        }
        // An error page is not the package; neither is a file of another size or digest than announced.
        ok = result == CURLE_OK && code == 200;
        // Only a complete transfer is compared; for a failed one the log then gives the curl and
        // HTTP codes instead of a mismatch.
        const char* mismatch = ok ? packageMismatch(path, record) : nullptr;
        ok = ok && !mismatch;
        // The overloads taking an error code do not throw on file system errors; an exception
        // leaving this thread would end the process.
        std::error_code ec;
        if (ok && !unpackTo.empty()) {
            // Files left from an earlier unpacking would otherwise be swapped in together with the
            // new ones.
            std::filesystem::remove_all(unpackTo, ec);
            std::filesystem::create_directories(unpackTo, ec);
            ok = ZipFileUtils::uncompressZipFile(path, unpackTo);
            // A half-unpacked folder is removed at once, so nothing of it remains for a later
            // swap.
            if (!ok) std::filesystem::remove_all(unpackTo, ec);
        }
        busy = false;
        // mismatch points at a string literal or is null, so it stays valid after the worker has
        // ended.
        engine::MainThread::post([this, ok, result, code, mismatch] {
            if (mismatch) engine::logTag(engine::LogLevel::Warn, kTag, "download refused: %s", mismatch);
            else
                engine::logTag(engine::LogLevel::Info, kTag, "download %s (curl %d, HTTP %ld)", ok ? "done" : "failed",
                               static_cast<int>(result), code);
            deliverDone(ok);
        });
    });
}

void WeakPackageManger::deliverDone(bool ok) {
    // Cleared before the call-back, which would otherwise be refused if it started another
    // download.
    downloading = false;
    // The stored call-back may start the next download, which replaces it.
    DoneCallback done = doneCallback;
    if (done) done(ok);
}

void WeakPackageManger::applyResources(const WeakVersionInfo& record, const DoneCallback& done, bool downloaded) {
    auto& files = engine::Files::instance();
    const std::string writable = files.writablePath();
    // The archive is no longer needed either way: its content is already unpacked, or the download
    // failed.
    files.removeFile(writable + "pack.zip");
    if (!downloaded) {
        if (done) done(false);
        return;
    }
    // The current resources step aside until the new ones are in place, and come back if they
    // cannot be.
    const std::string target = withoutSlash(targetFolder);
    const std::string staged = withoutSlash(tempFolder);
    const std::string aside = writable + "resOld";
    // Clears what an interrupted earlier swap may have left, to free the name for the current
    // folder.
    files.removeDirectory(aside);
    bool hadTarget = files.isDirectory(target);
    // On a first update there is no current folder, so nothing is moved aside and the unpacked
    // folder alone decides.
    bool ok = files.isDirectory(staged) && (!hadTarget || files.rename(target, aside));
    // The order is target to resOld, then resTmp to target. If the second rename fails, resOld
    // goes back, so the old resources are in use again under their usual name.
    if (ok && !files.rename(staged, target)) {
        ok = false;
        if (hadTarget) files.rename(aside, target);
    }
    if (!ok) {
        engine::logTag(engine::LogLevel::Warn, kTag, "new resources could not be swapped in; the current stay");
        files.removeDirectory(staged);
        if (done) done(false);
        return;
    }
    files.removeDirectory(aside);
    // Set only after the swap, so the next check sends the version code of the resources really in
    // place.
    resInfo = record;
    rapidjson::Document update(rapidjson::kObjectType);
    // The installed package's code, not the resource version: init compares it at the next start
    // to tell whether these resources belong to an older package.
    JsonUtils::addInt(update, update, "pkg", packageInfo.versionCode);
    update.AddMember("time", rapidjson::Value(static_cast<int64_t>(engine::Clock::instance().nowSeconds())),
                     update.GetAllocator());
    bool written = false;
    JsonLoader::store(update, writable + "update.json", &written);
    if (!written) engine::logTag(engine::LogLevel::Warn, kTag, "update.json not written");
    // A failed write of update.json is logged but does not change the answer, since the new
    // resources are already in place.
    if (done) done(true);
}

bool WeakPackageManger::waitForWorkers(double seconds) {
    auto& w = workers();
    std::unique_lock<std::mutex> lock(w.mutex);
    // Waiting releases the mutex, so workers can lower the count meanwhile. The result is false
    // when the time runs out with some still running.
    return w.idle.wait_for(lock, std::chrono::duration<double>(seconds), [&w] { return w.running == 0; });
}

// Neither stops nor waits for running workers, and leaves busy as it is.
void WeakPackageManger::resetForTest() {
    progressCallback = nullptr;
    doneCallback = nullptr;
    resInfo = WeakVersionInfo();
    packageInfo = WeakVersionInfo();
    targetFolder.clear();
    tempFolder.clear();
    downloading = false;
}
