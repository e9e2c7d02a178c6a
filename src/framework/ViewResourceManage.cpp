/*
 * Loads lists of named resources, one request at a time, and calls back when a list is done.
 * Requests wait in a queue; checkQueue starts the front one and hands its items to the loader for
 * their type, and the reports are counted until the list is complete. Failures are reported like
 * successes, so a missing file does not stall the queue. _generation changes whenever a request
 * starts or is dropped, which lets late asynchronous answers be recognised and ignored.
 */
#include "framework/ViewResourceManage.h"

#include "engine/Armature.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"

namespace {
ViewResourceManage* g_instance = nullptr;

bool exists(const std::string& file) { return !engine::Files::instance().fullPath(file).empty(); }
}  // namespace

ViewResourceManage* ViewResourceManage::getInstance() {
    if (!g_instance) g_instance = new ViewResourceManage();
    return g_instance;
}

// The scheduled calls hold a bare pointer to the manager, so they are cancelled before it is
// released.
void ViewResourceManage::destroyInstance() {
    if (!g_instance) return;
    engine::Scheduler::instance().unscheduleAll(g_instance);
    g_instance->release();
    g_instance = nullptr;
}

ViewResourceManage::~ViewResourceManage() = default;

void ViewResourceManage::load(const std::vector<ViewResourceItem>& items, const std::function<void()>& callback,
                              bool showLoadingBox) {
    auto request = std::make_unique<Request>();
    request->items = items;
    request->callback = callback;
    request->showLoadingBox = showLoadingBox;
    enqueue(std::move(request));
}

void ViewResourceManage::load(const std::vector<ViewResourceItem>& items, const std::function<void()>& callback,
                              bool showLoadingBox, const std::shared_ptr<const void>& owner) {
    // An owner that is already gone means nothing is loaded and the callback is not called.
    if (!owner) return;
    auto request = std::make_unique<Request>();
    request->items = items;
    request->callback = callback;
    request->showLoadingBox = showLoadingBox;
    request->owned = true;
    request->owner = owner;
    enqueue(std::move(request));
}

// An empty list calls back at once, inside load(); other lists finish later through the scheduler.
// While a request is running the new one just waits, because the completion step looks at the
// queue again.
void ViewResourceManage::enqueue(std::unique_ptr<Request> request) {
    if (request->items.empty()) {
        if (request->callback) request->callback();
        return;
    }
    const bool showLoadingBox = request->showLoadingBox;
    _queue.push_back(std::move(request));
    if (_busy) return;
    if (showLoadingBox) {
        _loadedCount = 0;
        updateLoadingBox();
    }
    engine::Scheduler::instance().scheduleOnce([this](float) { checkQueue(); }, this, 0.0F, "Load");
}

// Clears out the waiting requests first, then the running one if its owner has gone. The callback
// of a dropped request is not called, and the next request is started through the scheduler.
void ViewResourceManage::dropAbandoned() {
    _queue.remove_if([](const std::unique_ptr<Request>& r) { return r->abandoned(); });
    if (!_current || !_current->abandoned()) return;
    // Reports still under way belong to the dropped request and must not count for the next one.
    *_generation += 1;
    auto& scheduler = engine::Scheduler::instance();
    // The dropped request may have finished counting already, with its completion step still
    // pending.
    scheduler.unschedule("OnLoadComplete", this);
    _current.reset();
    _currentCallback = nullptr;
    _showLoadingBox = false;
    _busy = false;
    _failed.clear();
    if (_loadingBox) {
        // The member is emptied before the box is removed, so code reached from removeBox finds no
        // loading box here.
        engine::Retained<LoadingBox> box = std::move(_loadingBox);
        _loadingBox.reset();
        if (GameView::m_sInstance) GameView::m_sInstance->removeBox(box.get());
    }
    if (_queue.empty()) return;
    scheduler.scheduleOnce([this](float) { checkQueue(); }, this, 0.0F, "Load");
}

void ViewResourceManage::checkQueue() {
    // A request whose owner went while it waited is never started.
    while (!_queue.empty() && _queue.front()->abandoned()) _queue.pop_front();
    if (_queue.empty()) return;
    // All state of the new request is set before the loop, because cached, missing and synchronous
    // items report while it still runs.
    _current = std::move(_queue.front());
    _queue.pop_front();
    _busy = true;
    _showLoadingBox = _current->showLoadingBox;
    _currentCallback = _current->callback;
    _loadedCount = 0;
    _failed.clear();
    *_generation += 1;
    // Items may complete the request while it starts; walk a copy.
    const std::vector<ViewResourceItem> items = _current->items;
    for (const auto& [name, type] : items) {
        // Looked up by name alone. A cached item still has to report, or the count would stay
        // short of the list's size.
        if (_cache.count(name)) {
            onItemReported();
            continue;
        }
        switch (type) {
        case RES_ARMATURE_JSON: loadArmatureJson(name); break;
        case RES_ARMATURE_XML: loadArmatureXML(name); break;
        case RES_PLIST: loadPlist(name, false); break;
        case RES_PLIST_KEEP: loadPlist(name, true); break;
        case RES_PNG: loadPNG(name); break;
        default:
            // An unknown type counts as a failed item and reports, so the request can still
            // complete.
            onFailed(name, name);
            onItemReported();
            break;
        }
    }
}

// Marks the name so that it stays out of the cache and a later request tries it again. It does not
// count the item; the caller must report it as well.
void ViewResourceManage::onFailed(const std::string& file, const std::string& name) {
    engine::logTag(engine::LogLevel::Warn, "res", "resource %s could not be loaded", file.c_str());
    _failed.insert(name);
}

void ViewResourceManage::loadArmatureJson(const std::string& name) {
    const std::string file = name + ".ExportJson";
    if (!exists(file) || !engine::Armatures::load(file)) onFailed(file, name);
    onItemReported();
}

void ViewResourceManage::loadArmatureXML(const std::string& name) {
    const std::string image = name + ".png";
    const std::string sheet = name + ".plist";
    const std::string data = name + ".xml";
    // Checks all three files before loading, and returns at the first missing one so that the item
    // reports once.
    for (const std::string* file : {&image, &sheet, &data}) {
        if (!exists(*file)) {
            onFailed(*file, name);
            onItemReported();
            return;
        }
    }
    // The weak pointer shows whether the manager still exists, and the number whether its request
    // is still the current one. Both are tested before this is touched.
    std::weak_ptr<int> generation = _generation;
    int current = *_generation;
    engine::Armatures::loadFilesAsync(image, sheet, data, [this, generation, current](float progress) {
        auto alive = generation.lock();
        if (!alive || *alive != current) return;
        onArmatureLoaded(progress);
    });
}

void ViewResourceManage::loadPlist(const std::string& name, bool keep) {
    const std::string texture = name + ".pvr.ccz";
    const std::string sheet = name + ".plist";
    if (!exists(texture)) {
        onFailed(texture, name);
        onItemReported();
        return;
    }
    std::weak_ptr<int> generation = _generation;
    int current = *_generation;
    engine::Textures::instance().loadAsync(
        texture, [this, generation, current, keep, texture, sheet, name](engine::Texture* loaded) {
            auto alive = generation.lock();
            if (!alive || *alive != current) return;
            if (!loaded) {
                onFailed(texture, name);
            } else {
                // The extra reference is not given back here, so the texture stays in memory.
                if (keep) loaded->retain();
                // The sheet is registered after its texture has loaded. If the sheet is missing or
                // rejected, the item counts as failed although the texture is there.
                if (!exists(sheet) || !engine::SpriteFrames::instance().addSheet(sheet, texture)) onFailed(sheet, name);
            }
            onItemReported();
        });
}

void ViewResourceManage::loadPNG(const std::string& name) {
    const std::string file = name + ".png";
    if (!exists(file)) {
        onFailed(file, name);
        onItemReported();
        return;
    }
    std::weak_ptr<int> generation = _generation;
    int current = *_generation;
    engine::Textures::instance().loadAsync(file, [this, generation, current, file, name](engine::Texture* loaded) {
        auto alive = generation.lock();
        if (!alive || *alive != current) return;
        if (!loaded) onFailed(file, name);
        onItemReported();
    });
}

void ViewResourceManage::onArmatureLoaded(float) { onItemReported(); }

// Counts n items in one go: n - 1 are added directly and the last goes through the normal report,
// which checks for completion. From 2, n = 3 gives 4 and then 5. Zero is turned away because n - 1
// would wrap around.
void ViewResourceManage::onLoaded(std::uint64_t n) {
    if (n == 0) return;
    _loadedCount += n - 1;
    onItemReported();
}

void ViewResourceManage::onItemReported() {
    if (!_current) return;
    ++_loadedCount;
    updateLoadingBox();
    // Equality makes completion run once, at the exact count, so an item must not report twice.
    if (_loadedCount == _current->items.size()) onLoadComplete();
}

void ViewResourceManage::onLoadComplete() {
    for (const auto& [name, type] : _current->items) {
        if (!_failed.count(name)) _cache.emplace(name, type);
    }
    auto& scheduler = engine::Scheduler::instance();
    // Finishing is put off because the last report may come from inside checkQueue's loop. _busy
    // stays true until then, so requests made in between wait in the queue.
    scheduler.scheduleOnce(
        [this](float) {
        // The owner may have gone since the last item reported, in which case the callback is
        // dropped.
        const bool abandoned = _current && _current->abandoned();
        std::function<void()> finished = abandoned ? nullptr : std::move(_currentCallback);
        _currentCallback = nullptr;
        _current.reset();
        _showLoadingBox = false;
        _busy = false;
        // The next request starts before the callback runs. The callback is held in a local by
        // then, so it may call load() without disturbing the finished request's state.
        checkQueue();
        if (finished) finished();
        },
        this, 0.0F, "OnLoadComplete");
    // The short delay lets a following request that wants the box take over the one already open.
    scheduler.scheduleOnce([this](float) { updateLoadingBox(); }, this, 0.2F, "OnLoadComplete2");
}

// Brings the box in line with _showLoadingBox. A box that was closed elsewhere is no longer in the
// view's list, so the reference to it is dropped first and a new one can be made.
void ViewResourceManage::updateLoadingBox() {
    GameView* view = GameView::getInstance();
    if (_loadingBox) {
        const auto& open = view->getBoxList();
        bool stillOpen = false;
        for (BoxViewBase* box : open) stillOpen = stillOpen || box == _loadingBox.get();
        if (!stillOpen) _loadingBox.reset();
    }
    if (_showLoadingBox) {
        if (!_loadingBox) {
            auto* box =
                dynamic_cast<LoadingBox*>(view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL));
            if (!box) {
                engine::logTag(engine::LogLevel::Warn, "res", "loading box cannot be made");
                return;
            }
            _loadingBox.reset(box);
            box->showBox();
        }
        const std::size_t total = _current ? _current->items.size() : 0;
        // 3 of 8 items give 37.5; without a current request the total is 0 and the division is
        // avoided.
        const float percent = total ? static_cast<float>(_loadedCount) / static_cast<float>(total) * 100.0F : 0.0F;
        _loadingBox->setPercent(percent);
        return;
    }
    if (_loadingBox) {
        engine::Retained<LoadingBox> box = std::move(_loadingBox);
        _loadingBox.reset();
        view->removeBox(box.get());
    }
}

void ViewResourceManage::removeAllCache() {
    engine::SpriteFrames::instance().clearAnimationCache();
    engine::Textures::instance().removeUnused();
    // The names must go along with the textures, or later requests would count removed resources
    // as loaded.
    _cache.clear();
}
