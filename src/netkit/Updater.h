#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

class QDHttpClient;
class QDHttpResponse;
class Updater;

// One resource package of the file host's list.
struct DownloadInfo {
    int32_t version = 0;
    // As listed; a downloaded package of another size is refused (0: not listed).
    int32_t size = 0;
    std::string url;
};

// The version checker's answer.
struct VersionUpdateInfo {
    enum State { UP_TO_DATE = 0, NEW_APP = 1, NEW_RES = 2, FAILED = 3 };

    int32_t state = UP_TO_DATE;
    int32_t appVersion = 0;
    int32_t resVersion = 0;
    // The new app's address (NEW_APP).
    std::string url;
    // Ascending by version (NEW_RES).
    std::vector<DownloadInfo> downloads;

    bool needUpdate() const { return state == NEW_APP || state == NEW_RES; }
};

class UpdaterVersionChecker {
public:
    // The call-back owns the answer; it runs on the main thread, never inside the call.
    using Callback = std::function<void(std::unique_ptr<VersionUpdateInfo>)>;

    virtual ~UpdaterVersionChecker() = default;
    virtual void checkUpdateInfo(const std::string& baseUrl, const std::string& channel, Callback callback) = 0;
};

// One check from its first request to its answer.
struct UpdaterCheckerCBHolder {
    std::string baseUrl;
    std::string channel;
    UpdaterVersionChecker::Callback callback;
};

// Receives the checker's responses; the holder travels as the requests' user data.
class StdVerCheckerCallbacker : public engine::Object {
public:
    const char* typeName() const override { return "StdVerCheckerCallbacker"; }
    void checkLastestVersionCB(QDHttpClient* client, QDHttpResponse* response);
    void checkListVersionCB(QDHttpClient* client, QDHttpResponse* response);
};

// Asks the file host for "meta/latest.json" and, when something is newer than the local version,
// for "meta/list.json".
class StdVersionChecker : public UpdaterVersionChecker {
public:
    static constexpr std::size_t kMaxUrl = 255;

    StdVersionChecker();
    ~StdVersionChecker() override;
    void checkUpdateInfo(const std::string& baseUrl, const std::string& channel, Callback callback) override;

    // base/channel/tail; false when longer than the host takes.
    static bool hostUrl(const std::string& base, const std::string& channel, const std::string& tail, std::string& out);

private:
    StdVerCheckerCallbacker* _callbacker;
};

class UpdaterAppDownloader {
public:
    virtual ~UpdaterAppDownloader() = default;
    virtual void download(VersionUpdateInfo* info) = 0;
};

// Hands a new app's address to the web browser (http and https addresses only).
class DefaultHttpAppDownloader : public UpdaterAppDownloader {
public:
    void download(VersionUpdateInfo* info) override;
};

struct UpdateProgress {
    enum State { IDLE = 0, DOWNLOADING = 1, UNPACKING = 2, COMPLETE = 3, FAILED = 4 };

    int32_t state = IDLE;
    int32_t packageCount = 0;
    // Counts from 1 as packages start.
    int32_t currentIndex = 0;
    double bytesExpected = 0;
    double bytesReceived = 0;
    std::string message;
};

class UpdaterListener {
public:
    virtual void onVersionStateNotify(Updater* updater, VersionUpdateInfo* info) = 0;
    virtual void onProgressNotify(Updater* updater, UpdateProgress* progress) = 0;

protected:
    ~UpdaterListener() = default;
};

// The updater's end of its downloads; outlives the updater while a request still holds it.
class UpdaterHttpObserver : public engine::Object {
public:
    explicit UpdaterHttpObserver(Updater* updater) : _updater(updater) {}
    const char* typeName() const override { return "UpdaterHttpObserver"; }

    void traceDownloadProgress(double expected, double received);
    void performUpdateCB(QDHttpClient* client, QDHttpResponse* response);
    void detach() { _updater = nullptr; }

private:
    Updater* _updater;
};

// Downloads the resource packages the checker listed, one after another, unpacks them over the
// target folder and records the new resource version, telling the listener every step. Main
// thread only. Packages that fail to arrive whole or to unpack leave the target folder as it was.
class Updater {
public:
    static Updater* createInstance(const std::string& baseUrl, const std::string& targetFolder, int timeout);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void setListener(UpdaterListener* listener) { _listener = listener; }
    void setAppDownloader(std::unique_ptr<UpdaterAppDownloader> downloader) { _appDownloader = std::move(downloader); }
    void setVersionChecker(std::unique_ptr<UpdaterVersionChecker> checker) { _checker = std::move(checker); }

    void checkVersionState();
    void performUpdate();
    void downloadNextRes();
    void downloadApp();
    void uncompressRes();
    void updateComplete();
    void updateFailure(const std::string& message);
    DownloadInfo getCurrentDownloadInfo() const;
    void cleanDownloadFiles();
    void cleanUpdatedFiles();

    static std::string getResZipFilePath(const std::string& folder, int32_t version);

    const UpdateProgress& getProgress() const { return _progress; }
    const VersionUpdateInfo* getUpdateInfo() const { return _info.get(); }
    const std::string& getTargetFolder() const { return _targetFolder; }
    const std::string& getDownloadFolder() const { return _downloadFolder; }
    UpdaterHttpObserver* getObserver() const { return _observer; }

private:
    friend class UpdaterHttpObserver;
    Updater() = default;
    void notifyProgress();
    void onPackageDownloaded(QDHttpResponse* response);

    UpdaterListener* _listener = nullptr;
    std::unique_ptr<UpdaterAppDownloader> _appDownloader;
    std::unique_ptr<UpdaterVersionChecker> _checker;
    std::string _baseUrl;
    std::string _targetFolder;
    std::string _downloadFolder;
    int _timeout = 0;
    std::unique_ptr<VersionUpdateInfo> _info;
    UpdateProgress _progress;
    UpdaterHttpObserver* _observer = nullptr;
    // Answers that arrive after the updater is gone find this expired.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
