#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "netkit/WeakVersionInfo.h"

// Keeps the version records of the resource package and of the app package, asks the update
// server for a newer one and swaps a downloaded resource package into the folder that the search
// paths read first. Every operation and call-back runs on the main thread; each check and download
// runs on a worker thread of its own, which reports back through the main-thread queue.
//
//   auto* packages = WeakPackageManger::getInstance();
//   packages->init("configures/config_package.json", writable + "updateRes/", "configures/config_res.json");
//   packages->checkResUpdate([packages](WeakVersionInfo* record) {
//       if (record) packages->updateRes(*record, [](bool ok) { ... }, nullptr);
//   });
class WeakPackageManger {
public:
    using CheckCallback = std::function<void(WeakVersionInfo*)>;
    using DoneCallback = std::function<void(bool)>;
    // Bytes received so far and the percentage of the announced total.
    using ProgressCallback = std::function<void(int, int)>;

    static constexpr std::size_t kMaxCheckUrl = 1023;
    // A check reply is one small object; anything longer is not one.
    static constexpr std::size_t kMaxCheckReply = std::size_t{64} * 1024;

    static WeakPackageManger* getInstance();

    // Loads both records (a file that cannot be read leaves its record as it was) and discards the
    // applied resources when "update.json" says they were made for an older app package. 0.
    int init(const std::string& packagePath, const std::string& targetFolder, const std::string& resPath);
    // init with the game's record files and the writable folder's "updateRes/".
    static int initForGame();
    void removeResCache();

    // The call-back gets the record parsed from the server's reply, or null; it lives only
    // during the call.
    void checkResUpdate(CheckCallback callback);
    void checkPackageUpdate(CheckCallback callback);
    void checkUpdate(const WeakVersionInfo& record, CheckCallback callback);

    // Downloads the package the record names, unpacks it beside the current resources and swaps
    // it in. A package that does not come over https (http to this machine aside), fails to
    // arrive whole, has another size or digest than announced or does not unpack leaves the
    // current resources as they were and reports false.
    void updateRes(const WeakVersionInfo& record, DoneCallback done, ProgressCallback progress);
    // Fetches the record's "downloadURL" into the file. One download at a time: a download asked
    // for while one is under way is refused (false on a later frame) and changes nothing.
    void download(const std::string& path, const WeakVersionInfo& current, const WeakVersionInfo& record,
                  DoneCallback done, ProgressCallback progress);
    // Hands the app package to the installer only when it came over https with the announced
    // non-zero size and, where the record gives one, the announced digest; otherwise false.
    void updatePackage(const WeakVersionInfo& record, DoneCallback done, ProgressCallback progress);
    bool unzipResource(const std::string& path) { return true; }

    const WeakVersionInfo& getResInfo() const { return resInfo; }
    const WeakVersionInfo& getPackageInfo() const { return packageInfo; }
    const std::string& getTargetFolder() const { return targetFolder; }
    const std::string& getTempFolder() const { return tempFolder; }
    bool isBusy() const { return busy.load(); }
    bool isDownloading() const { return downloading; }

    // Fills a check template with its four values; false when the template holds anything but
    // those conversions in that order (%d %d %s %d, %% aside) or the result would be too long.
    static bool formatCheckUrl(const std::string& pattern, int32_t packageCode, int32_t resCode,
                               const std::string& channel, int platform, std::string& out);

    // Waits until no worker runs; false when the time ran out. Shutdown aborts them first.
    static bool waitForWorkers(double seconds);
    // Records back to empty and call-backs dropped (a fresh process, for tests).
    void resetForTest();

private:
    enum class Stage { None, UnpackResources };

    WeakPackageManger() = default;
    void startDownload(const std::string& path, const WeakVersionInfo& record, Stage stage, DoneCallback done,
                       ProgressCallback progress);
    bool refusedWhileDownloading(const DoneCallback& done);
    void applyResources(const WeakVersionInfo& record, const DoneCallback& done, bool downloaded);
    void deliverDone(bool ok);

    // Set while a check or download transfers; the workers clear it.
    std::atomic<bool> busy{false};
    ProgressCallback progressCallback;
    DoneCallback doneCallback;
    WeakVersionInfo resInfo;
    WeakVersionInfo packageInfo;
    std::string targetFolder;
    std::string tempFolder;
    // From a download's start until its done has been delivered.
    bool downloading = false;
};
