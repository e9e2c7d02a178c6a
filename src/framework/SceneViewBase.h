#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "framework/ViewResourceManage.h"

// Base of the four scenes: a looping background playlist from a random start, a loaded
// call-back that runs once the scene's resources are in, and the back key.
class SceneViewBase : public engine::Layer {
public:
    SceneViewBase() = default;
    ~SceneViewBase() override;
    const char* typeName() const override { return "SceneViewBase"; }

    void onKeyUp(engine::Key key) override;

    virtual void onEnterScene();
    virtual void onExitScene();
    virtual void setLoadedCB(const std::function<void()>& callback);
    virtual void onLoadComplete();
    virtual void setBackgroundMusic(const std::vector<const char*>& tracks);
    virtual void onPlayMusicComplete(const std::string& path);
    virtual void playMusic(const char* name, float delay);

    const std::vector<const char*>& getPlaylist() const { return _playlist; }
    std::size_t getCurrentTrack() const { return _currentTrack; }
    bool hasLoadedCB() const { return static_cast<bool>(_loadedCB); }

protected:
    // Asks for the scene's resources behind the loading box. onLoadComplete runs only while the
    // scene is up: the request ends with the scene, queued or loading.
    void loadResources(const std::vector<ViewResourceItem>& items);

private:
    std::vector<const char*> _playlist;
    std::size_t _currentTrack = 0;
    std::function<void()> _loadedCB;
    // The music player keeps the track call-back beyond this scene's life; it checks this first.
    std::shared_ptr<SceneViewBase*> _alive = std::make_shared<SceneViewBase*>(this);
    // Owns the scene's resource request; gone once the scene has exited.
    std::shared_ptr<SceneViewBase*> _loading = std::make_shared<SceneViewBase*>(this);
};
