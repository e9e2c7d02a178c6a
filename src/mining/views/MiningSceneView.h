#pragma once

#include <memory>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "framework/SceneViewBase.h"
#include "framework/ViewResourceManage.h"

class MineralBatchView;
class MinerBatchView;

// The pit: the shaft drawn from repeated tiles, the depth gauge, the minerals and the miners.
// Cleared rows scroll the whole pit up; the miners resume once the scroll has ended.
class MiningView : public engine::Layer {
public:
    static MiningView* create() { return engine::create<MiningView>(); }
    ~MiningView() override;
    const char* typeName() const override { return "MiningView"; }
    bool init() override;

    // Measured once per process, from the packaged pictures.
    static engine::Size getTrackSize();
    static engine::Size getTunnelSize();
    static engine::Size getMineralSize();

    void updateScollContainer();
    void updateGuage();
    void updateView(int rows);

    MinerBatchView* getMinerLayer() const { return _minerLayer; }
    engine::Layer* getScrollContainer() const { return _scrollContainer; }
    MineralBatchView* getMineralLayer() const { return _mineralLayer; }
    engine::Sprite* getLastBar() const { return _lastBar; }
    engine::Sprite* getLastTunnel() const { return _lastTunnel; }

    static constexpr int kScrollZ = 1202;
    static constexpr int kMineralZ = 1222;
    static constexpr int kMinerZ = 1283;
    static constexpr float kScrollSpeed = 500.0F;

private:
    void onScrollEnd();

    MinerBatchView* _minerLayer = nullptr;
    engine::Layer* _scrollContainer = nullptr;
    MineralBatchView* _mineralLayer = nullptr;
    engine::Sprite* _lastBar = nullptr;
    engine::Sprite* _lastTunnel = nullptr;
};

// The mining scene (auto and manual mining alike): loads its armatures and sheets behind the
// loading box, then plays its music and shows the pit.
class MiningSceneView : public SceneViewBase {
public:
    static MiningSceneView* create() { return engine::create<MiningSceneView>(); }
    ~MiningSceneView() override;
    const char* typeName() const override { return "MiningSceneView"; }
    bool init() override { return SceneViewBase::init(); }
    void onEnterScene() override;
    void onExitScene() override;
    void onLoadComplete() override;

    void initView();
    void removeView();
    void onBtnClick(engine::Node*) {}

    MiningView* getMiningView() const { return _miningView; }
    static const std::vector<ViewResourceItem>& resources();

private:
    MiningView* _miningView = nullptr;
};
