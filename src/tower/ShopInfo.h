#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "config/GameIds.h"
#include "tower/FloorInfoBase.h"
#include "tower/OrderInfo.h"

class ResidentInfo;
class ShopCooperationCfg;

// A shop floor: two worker posts, the running sale, the shop and exhibition levels, and the run of
// neighbouring shops of its cooperation group.
class ShopInfo : public FloorInfoBase {
public:
    static constexpr int kMaxExhibitionLevel = 3;

    ShopInfo();
    ~ShopInfo() override;

    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;
    void setNumber(int number) override;
    // After a load: a resident already in `employed` (a post of a lower floor, or this shop's
    // other post) loses this post, and every worker knows its floor and post.
    void settleWorkers(std::set<const ResidentInfo*>& employed);

    void hireWorker(ResidentInfo* resident, ShopWorkerPostion post);
    void fireWorker(ShopWorkerPostion post);
    void fireAllWorkers();
    ResidentInfo* getWorker(ShopWorkerPostion post) const;
    int getWorkerCount() const;
    bool getIsWorkerFull() const { return getWorkerCount() == 2; }
    int getDreamJobResidentCount() const;

    ShopState getState() const;
    int64_t getSellTotalTime() const;
    int64_t getSellReceiveGoldCount() const;
    int64_t getSellCostGoodsCount() const;
    int getSellReceiveGoldAddition() const;
    int getSellReduceGoodsAddition() const;
    OrderInfo* startSell();
    void startSellTimer();
    void fastSell();
    // Ends the finished sale and hands its order over (null when no sale was waiting).
    std::unique_ptr<OrderInfo> receiveGold();
    int receiveStuff();
    OrderInfo* getOrder() const { return _order.get(); }
    int getSellTimerId() const { return _sellTimerId; }
    const std::map<int, int>& getPendingStuff() const { return _pendingStuff; }

    int getShopLevel() const { return _shopLv; }
    bool getIsMaxLevel() const;
    // The design's highest level, the one its per-level lists all reach; 1 for lists without any.
    int topLevel() const;
    int getUpgradeCostDiamondCount() const;
    void upgradeLevel();
    int getExhibitionLevel(int slot) const;
    const std::vector<int>& getExhibitionLevels() const { return _exhibitionLv; }
    void exhibitionUpgrade(int slot);

    ShopCooperationCfg* getCooperationCfg() const { return _cooperation; }
    void setCooperatingFloors(const std::vector<FloorInfoBase*>& run);
    const std::vector<FloorInfoBase*>& getCooperatingFloors() const { return _cooperating; }
    bool getIsCooperatingState(FloorInfoBase* floor) const;
    float getCooperateShopAddition() const;

private:
    void findCooperation();
    float exhibitionIncome() const;
    std::size_t postIndex(ShopWorkerPostion post) const;

    std::map<ShopWorkerPostion, ResidentInfo*> _workers;
    // The sale under way or finished and not yet collected.
    std::unique_ptr<OrderInfo> _order;
    int _sellTimerId = 0;
    ShopCooperationCfg* _cooperation = nullptr;
    std::vector<FloorInfoBase*> _cooperating;
    std::map<int, int> _pendingStuff;
    int _shopLv = 1;
    std::vector<int> _exhibitionLv;
};
