#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "framework/LoadingBox.h"

enum ViewResouceType : int {
    RES_ARMATURE_JSON = 0,
    RES_ARMATURE_XML = 1,
    RES_PLIST = 2,
    RES_PLIST_KEEP = 3,
    RES_PNG = 4,
};

using ViewResourceItem = std::pair<std::string, ViewResouceType>;

// Loads what a scene needs before it shows: requests are served one at a time in arrival order,
// optionally behind the loading box; names loaded once count as loaded at once afterwards.
class ViewResourceManage : public engine::Object {
public:
    static ViewResourceManage* getInstance();
    // Lets go of the singleton (pending requests included); the next getInstance starts afresh.
    static void destroyInstance();
    const char* typeName() const override { return "ViewResourceManage"; }

    void load(const std::vector<ViewResourceItem>& items, const std::function<void()>& callback, bool showLoadingBox);
    // The request lasts only as long as its owner: once the owner has gone the request is
    // dropped, queued or loading, and its call-back never runs.
    void load(const std::vector<ViewResourceItem>& items, const std::function<void()>& callback, bool showLoadingBox,
              const std::shared_ptr<const void>& owner);
    // Drops the requests whose owners have expired; the next one in the queue starts.
    void dropAbandoned();
    void removeAllCache();

    bool isBusy() const { return _busy; }
    std::size_t getQueueSize() const { return _queue.size(); }
    std::uint64_t getLoadedCount() const { return _loadedCount; }
    bool isCached(const std::string& name) const { return _cache.count(name) != 0; }
    LoadingBox* getLoadingBox() const { return _loadingBox.get(); }

private:
    struct Request {
        std::vector<ViewResourceItem> items;
        std::function<void()> callback;
        bool showLoadingBox = false;
        bool owned = false;
        std::weak_ptr<const void> owner;
        bool abandoned() const { return owned && owner.expired(); }
    };

    ViewResourceManage() = default;
    ~ViewResourceManage() override;

    void enqueue(std::unique_ptr<Request> request);
    void checkQueue();
    void loadArmatureJson(const std::string& name);
    void loadArmatureXML(const std::string& name);
    void loadPlist(const std::string& name, bool keep);
    void loadPNG(const std::string& name);
    void onArmatureLoaded(float progress);
    void onLoaded(std::uint64_t n);
    void onItemReported();
    void onFailed(const std::string& file, const std::string& name);
    void onLoadComplete();
    void updateLoadingBox();

    std::list<std::unique_ptr<Request>> _queue;
    std::unique_ptr<Request> _current;
    std::function<void()> _currentCallback;
    bool _showLoadingBox = false;
    std::uint64_t _loadedCount = 0;
    // Held, so that a box closed by someone else (a scene change) is never used after its death.
    engine::Retained<LoadingBox> _loadingBox;
    bool _busy = false;
    std::map<std::string, ViewResouceType> _cache;
    // Names of the current request whose files could not be loaded: reported, never cached.
    std::set<std::string> _failed;
    // Reports of an abandoned request must not count for a later one.
    std::shared_ptr<int> _generation = std::make_shared<int>(0);
};
