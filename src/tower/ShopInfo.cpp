/*
 * Holds one shop floor's posts, sale, levels and cooperation, and works out what a sale costs,
 * earns and lasts. startSell fixes those figures in an order, a one-second timer feeds
 * updateWithLeftTime until no time is left, and receiveGold hands the order over and may leave a
 * material for receiveStuff. The shop's state is not stored but derived from the order and the
 * workers. Hiring, selling and upgrading end in dirtyPost, which marks the models changed and
 * tells the listeners. After a load, settleWorkers must run so that residents and posts agree.
 */
#include "tower/ShopInfo.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/TimerManager.h"
#include "kit/OutsideValue.h"
#include "framework/Utils.h"
#include "tower/BuildingInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"
#include "tower/WarehouseInfo.h"

namespace {

constexpr int kExhibitionSlots = 4;

ShopWorkerPostion checkedPost(int post) {
    // Checked before the post is used as a map key, since operator[] on the worker map would add
    // an entry for an unknown post and writeJson would save it.
    if (post != ShopWorkerPostion_Buyer && post != ShopWorkerPostion_Seller) throw std::out_of_range(kCfgKeyNotFound);
    return static_cast<ShopWorkerPostion>(post);
}

void dirtyPost(ShopStatus code, ShopInfo* shop, const ShopEvent& data) {
    // Set before the event goes out, so listeners already find the models marked as changed.
    ModelBaseInfo::_bDirty = true;
    postStatus(code, shop, data);
}

}  // namespace

// Both posts exist from the start, so the later at() lookups find them even when empty. The
// cooperation run begins with the shop itself, which makes a lone shop count no neighbours.
ShopInfo::ShopInfo() : _exhibitionLv(kExhibitionSlots, 0) {
    _workers[ShopWorkerPostion_Buyer] = nullptr;
    _workers[ShopWorkerPostion_Seller] = nullptr;
    _cooperating.push_back(this);
}

ShopInfo::~ShopInfo() {
    // The sale timer's callback holds this pointer and must not fire after the shop is gone.
    if (_order) TimerManager::getInstance()->stop(_sellTimerId);
}

int ShopInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    // Searches with the design the base class works with, so it comes after the base call.
    findCooperation();
    return 0;
}

void ShopInfo::findCooperation() {
    _cooperation = nullptr;
    if (!Configures::shopCooperations || !_cfg) return;
    for (auto& [id, group] : *Configures::shopCooperations) {
        // Designs are compared by pointer, and the first group that lists this one wins. A shop in
        // no group keeps null and earns no cooperation bonus.
        if (std::find(group->floor_coop.begin(), group->floor_coop.end(), _cfg) != group->floor_coop.end()) {
            _cooperation = group;
            return;
        }
    }
}

bool ShopInfo::writeJson(JsonSink& out) {
    writeBase(out);
    out.key("workers");
    out.startObject();
    for (auto& [post, resident] : _workers) {
        out.key(std::to_string(static_cast<int>(post)));
        // Workers are saved as configuration ids and looked up in the register on loading; an
        // empty post is written as null.
        if (resident) out.integer(resident->getCfgId());
        else out.null();
    }
    out.endObject();
    if (_order) {
        out.key("orderRoot");
        _order->writeJson(out);
    }
    out.member("shopLv", _shopLv);
    out.key("shopPropLv");
    out.startArray();
    for (int lv : _exhibitionLv) out.integer(lv);
    out.endArray();
    // Closes the object that writeBase left open.
    out.endObject();
    return true;
}

bool ShopInfo::initWithJson(const rapidjson::Value& value) {
    // Must come first: the level check below calls topLevel, which depends on the design.
    if (!FloorInfoBase::initWithJson(value)) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "workers" && m.value.IsObject()) {
            for (auto& w : m.value.GetObject()) {
                const std::string postName(w.name.GetString(), w.name.GetStringLength());
                const int post = Utils::translate<int>(postName);
                // Comparing the text again rejects names that parse to a number but are not
                // written the way writeJson writes them, such as "01".
                if ((post != ShopWorkerPostion_Buyer && post != ShopWorkerPostion_Seller) ||
                    postName != std::to_string(post)) {
                    engine::logTag(engine::LogLevel::Warn, "tower",
                                   "saved shop %d workers post \"%s\" is no post: skipped", _number, postName.c_str());
                    continue;
                }
                ResidentInfo* r = nullptr;
                if (!w.value.IsNull()) {
                    const std::optional<int> id = outside::toInteger<int>(w.value);
                    // Residents have to be registered before the shops load, otherwise their posts
                    // come up empty.
                    r = id ? findRegisteredResident(*id) : nullptr;
                    if (!r) {
                        engine::logTag(engine::LogLevel::Warn, "tower",
                                       "saved shop %d workers post %d: resident %s not hired; the post is empty",
                                       _number, post, outside::AsSaved(w.value).text);
                    }
                }
                // Sets only the shop's side; the resident learns its floor and post in
                // settleWorkers.
                _workers[static_cast<ShopWorkerPostion>(post)] = r;
            }
        } else if (name == "orderRoot" && m.value.IsObject()) {
            // Loading the order starts no timer; the sale ticks again only after startSellTimer.
            _order = std::make_unique<OrderInfo>();
            _order->initWithJson(m.value);
        } else if (name == "shopLv") {
            // A rejected level leaves the current one in place.
            if (auto level = outside::inRange<int>(m.value, 1, topLevel(), "tower", "shopLv")) _shopLv = *level;
        } else if (name == "shopPropLv" && m.value.IsArray()) {
            // Slots missing from the save keep their level: a new shop loading [2, 3] ends with 2,
            // 3, 0, 0.
            const rapidjson::SizeType slots = std::min<rapidjson::SizeType>(m.value.Size(), kExhibitionSlots);
            if (m.value.Size() > kExhibitionSlots) {
                engine::logTag(engine::LogLevel::Warn, "tower",
                               "saved shop %d shopPropLv holds %u levels: the first %d kept", _number, m.value.Size(),
                               kExhibitionSlots);
            }
            for (rapidjson::SizeType i = 0; i < slots; ++i) {
                _exhibitionLv[i] =
                    outside::inRange<int>(m.value[i], 0, kMaxExhibitionLevel, "tower", "shopPropLv").value_or(0);
            }
        }
    }
    findCooperation();
    return true;
}

void ShopInfo::settleWorkers(std::set<const ResidentInfo*>& employed) {
    for (auto& [post, resident] : _workers) {
        if (!resident) continue;
        // The shared set makes the first post that claims a resident keep it, so the order in
        // which shops are settled decides who wins.
        if (!employed.insert(resident).second) {
            engine::logTag(engine::LogLevel::Warn, "tower",
                           "saved shop %d workers post %d: resident %d works elsewhere; the post is empty", _number,
                           static_cast<int>(post), resident->getCfgId());
            resident = nullptr;
            continue;
        }
        // Written directly and without an event, as this only completes the loaded state.
        resident->shopNumber = _number;
        resident->shopIndex = post;
    }
}

int ShopInfo::topLevel() const {
    // The per-level lists keep an unused entry at position 0.
    if (!_cfg) return 1;
    // A level needs an entry in all three lists, so the shortest decides. Sizes 6, 6 and 5 give a
    // highest level of 4, because position 0 is not a level.
    const std::size_t lists = std::min({_cfg->goods.size(), _cfg->time.size(), _cfg->gold.size()});
    return lists < 2 ? 1 : static_cast<int>(std::min<std::size_t>(lists - 1, std::numeric_limits<int>::max()));
}

void ShopInfo::setNumber(int number) {
    FloorInfoBase::setNumber(number);
    // Workers carry the floor number themselves and would point to the old floor after a move.
    for (auto& [post, resident] : _workers) {
        if (resident) resident->setShop(number, post);
    }
}

void ShopInfo::hireWorker(ResidentInfo* resident, ShopWorkerPostion post) {
    post = checkedPost(post);
    ResidentInfo* replaced = _workers[post];
    // The replaced worker would otherwise still believe it holds this post.
    if (replaced && replaced != resident) replaced->setShop(0, ShopWorkerPostion_None);
    // The resident must not be null; emptying a post is the job of fireWorker.
    resident->setShop(_number, post);
    _workers[post] = resident;
    dirtyPost(ShopStatus_HireWorker, this, {.resident = resident});
}

void ShopInfo::fireWorker(ShopWorkerPostion post) {
    post = checkedPost(post);
    ResidentInfo* resident = _workers[post];
    // Emptying an empty post does nothing and posts no event, so fireAllWorkers can call this for
    // both posts unasked.
    if (!resident) return;
    resident->setShop(0, ShopWorkerPostion_None);
    _workers[post] = nullptr;
    dirtyPost(ShopStatus_FireWorker, this, {.resident = resident});
}

void ShopInfo::fireAllWorkers() {
    fireWorker(ShopWorkerPostion_Buyer);
    fireWorker(ShopWorkerPostion_Seller);
}

ResidentInfo* ShopInfo::getWorker(ShopWorkerPostion post) const { return cfgAt(_workers, checkedPost(post)); }

int ShopInfo::getWorkerCount() const {
    return static_cast<int>(
        std::count_if(_workers.begin(), _workers.end(), [](auto& w) { return w.second != nullptr; }));
}

int ShopInfo::getDreamJobResidentCount() const {
    int n = 0;
    for (auto& [post, resident] : _workers) {
        if (resident && resident->getIsDreamJob()) ++n;
    }
    return n;
}

ShopState ShopInfo::getState() const {
    // The order comes before the workers: a shop with an order is Selling or Finished even if its
    // posts are empty.
    if (_order) return _order->getSellLeftTime() > 0 ? ShopState::Selling : ShopState::Finished;
    return getWorkerCount() == 0 ? ShopState::NoWorkers : ShopState::Ready;
}

int ShopInfo::getSellReceiveGoldAddition() const {
    ResidentInfo* seller = _workers.at(ShopWorkerPostion_Seller);
    int p = (seller ? seller->getReceiveGoldAddition() : 0) +
            PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Gold);
    if (_cooperation) {
        // Counts the neighbours without this shop. With a buff of 0.25, a run of three and 15
        // percent from seller and decoration, the result is 0.25 * 2 * 100 + 15 = 65 percent. The
        // cast drops any fraction.
        const float run = static_cast<float>(_cooperating.size()) - 1.0F;
        p = static_cast<int>(_cooperation->buff * run * 100.0F + static_cast<float>(p));
    }
    return p;
}

int ShopInfo::getSellReduceGoodsAddition() const {
    ResidentInfo* buyer = _workers.at(ShopWorkerPostion_Buyer);
    // Negative when goods are saved: a buyer's 10 and a decoration's 5 give -15, which
    // getSellCostGoodsCount adds to 100 percent.
    return -(buyer ? buyer->getReduceGoodsAddition() : 0) -
           PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Goods);
}

float ShopInfo::exhibitionIncome() const {
    // _exhibitionLv has four entries and is indexed without a check below, so a longer design list
    // has to stop here.
    if (_cfg->exhibition.size() > kExhibitionSlots) throw std::out_of_range("a shop shows at most four exhibitions");
    float sum = 0;
    for (std::size_t i = 0; i < _cfg->exhibition.size(); ++i) {
        sum += static_cast<float>(PlayerAccountPort::get().exhibitionIncome(_cfg->exhibition[i], _exhibitionLv[i]));
    }
    return sum;
}

int64_t ShopInfo::getSellReceiveGoldCount() const {
    const float p = static_cast<float>(getSellReceiveGoldAddition());
    const float base = static_cast<float>(_cfg->gold.at(static_cast<std::size_t>(_shopLv)));
    // Rounded up here and again at the end. With p 25 and base 90, g1 is 112.5, so 113. An
    // exhibition income of 40 at a share of 0.5 and an item bonus of 10 make 130 percent: 146.9,
    // so 147 gold.
    const float g1 = std::ceil((p / 100.0F + 1.0F) * base);
    const float share = static_cast<float>(Configures::system->exhibitionIncomeAddition) / 100.0F;
    const float item = static_cast<float>(100 + PlayerAccountPort::get().itemAddition(ItemAdditionType_Gold));
    return static_cast<int64_t>(std::ceil((exhibitionIncome() * share + item) * g1 / 100.0F));
}

int64_t ShopInfo::getSellCostGoodsCount() const {
    const float r = static_cast<float>(getSellReduceGoodsAddition());
    const float base = static_cast<float>(_cfg->goods.at(static_cast<std::size_t>(_shopLv)));
    // The lower bound keeps reductions above 100 percent from giving a negative cost. With r -25
    // and base 90 this is 67.5, so 68; an item reduction of 10 then leaves 61.2, so 62 goods.
    const auto g2 = static_cast<int64_t>(std::ceil(std::max(r / 100.0F + 1.0F, 0.0F) * base));
    const int item = PlayerAccountPort::get().itemAddition(ItemAdditionType_Goods);
    return static_cast<int64_t>(std::ceil(static_cast<float>((100 - item) * g2) / 100.0F));
}

int64_t ShopInfo::getSellTotalTime() const {
    const int64_t base = _cfg->time.at(static_cast<std::size_t>(_shopLv));
    const int item = PlayerAccountPort::get().itemAddition(ItemAdditionType_SellTime);
    // Rounded up to whole units: a base of 90 with a reduction of 15 gives 76.5, so 77.
    return static_cast<int64_t>(std::ceil(static_cast<float>(base * (100 - item)) / 100.0F));
}

OrderInfo* ShopInfo::startSell() {
    if (_order) {
        TimerManager::getInstance()->stop(_sellTimerId);
        // Cleared as well as stopped, because startSellTimer does nothing while an id is set.
        _sellTimerId = 0;
    }
    _order = std::make_unique<OrderInfo>();
    // The figures are fixed now, so later changes of level or workers do not touch the running
    // sale. The goods themselves are not taken here; the caller pays for them.
    _order->totalTime = getSellTotalTime();
    _order->receiveGoldCount = getSellReceiveGoldCount();
    _order->costGoodsCount = getSellCostGoodsCount();
    startSellTimer();
    dirtyPost(ShopStatus_StartSell, this, {.order = _order.get()});
    // The shop keeps ownership; the pointer is good until the order is collected or replaced.
    return _order.get();
}

void ShopInfo::startSellTimer() {
    // One timer per shop: a second one would make the sale run at double speed.
    if (_sellTimerId != 0) return;
    _sellTimerId = TimerManager::getInstance()->alloc([this](void*) { updateWithLeftTime(1); }, 1.0F, 0.0F,
                                                      TimerManager::REPEAT_FOREVER);
}

void ShopInfo::updateWithLeftTime(long seconds) {
    // An order without time left is skipped, so its end is not reported again.
    if (!_order || _order->getSellLeftTime() == 0) return;
    // Saturating, so a very long span cannot overflow the elapsed time.
    _order->costTime = outside::addSaturated<int64_t>(_order->costTime, seconds);
    if (_order->getSellLeftTime() > 0) return;
    if (_sellTimerId != 0) {
        TimerManager::getInstance()->stop(_sellTimerId);
        _sellTimerId = 0;
    }
    dirtyPost(ShopStatus_SellFinished, this, {.order = _order.get()});
}

void ShopInfo::fastSell() {
    if (!_order) return;
    // Leaves exactly one second for the regular path to finish. A sale 40 seconds into 600 gets a
    // total of 41, and the tick below ends it, stops the timer and posts the event.
    _order->totalTime = _order->costTime + 1;
    updateWithLeftTime(1);
}

std::unique_ptr<OrderInfo> ShopInfo::receiveGold() {
    // Taken out first, so listeners of the events below see a shop without an order. The state is
    // not checked here; clickReceiveGolds makes sure that the sale is finished.
    std::unique_ptr<OrderInfo> order = std::move(_order);
    if (!order) return nullptr;
    TimerManager::getInstance()->stop(_sellTimerId);
    _sellTimerId = 0;
    dirtyPost(ShopStatus_ReceiveGold, this, {.order = order.get()});

    BuildingInfo* building = TowerModel::building;
    WarehouseInfo* warehouse = building ? building->getWarehouse() : nullptr;
    // A tower without a warehouse drops like one at the first level.
    const int level = warehouse && warehouse->getLevel() ? warehouse->getLevel()->id : 1;
    int stuff = 0;
    if (level <= 1) {
        // At the first warehouse level a material the player lacks drops for certain, the lowest
        // id first: someone with 1001 but without 1002 gets 1002.
        for (int id : {1001, 1002, 1003}) {
            if (PlayerAccountPort::get().resourceCount(id) < 1) {
                stuff = id;
                break;
            }
        }
    }
    if (stuff == 0) {
        const long n = Utils::getRandomNumber(1, 1000);
        BuildingCfg* stage = building ? building->getStage() : nullptr;
        // The roll must be below stuff_p: with 300, a roll of 299 drops something and 300 does
        // not. Without a stage nothing is dropped by chance.
        if (!stage || n >= stage->stuff_p) return order;
        stuff = static_cast<int>(Utils::getRandomNumber(1001, 1003));
    }
    // The fixed key allows one waiting material. emplace keeps an existing entry, so a new drop
    // does not replace it, and the event below reads the entry back to name the one really
    // waiting.
    _pendingStuff.emplace(1, stuff);
    dirtyPost(ShopStatus_StuffDropped, this, {.stuff = _pendingStuff.find(1)->second});
    return order;
}

int ShopInfo::receiveStuff() {
    if (_pendingStuff.empty()) return 0;
    std::pair<const int, int> copy = *_pendingStuff.begin();
    // Removed before the event and the return, so the same material cannot be handed out twice.
    _pendingStuff.erase(_pendingStuff.begin());
    dirtyPost(ShopStatus_StuffReceived, this, {.stuff = copy.second});
    return copy.second;
}

bool ShopInfo::getIsMaxLevel() const { return _shopLv >= topLevel(); }

int ShopInfo::getUpgradeCostDiamondCount() const {
    if (getIsMaxLevel()) return 0;
    // Unlike the per-level lists, the costs start at position 0: going from level 1 to 2 reads
    // entry 0.
    return static_cast<int>(_cfg->cost.at(static_cast<std::size_t>(_shopLv - 1)));
}

void ShopInfo::upgradeLevel() {
    // Does not check the top level; the caller must ask getIsMaxLevel first, as clickShopUpgrade
    // does.
    ++_shopLv;
    dirtyPost(ShopStatus_Upgraded, this, {.level = _shopLv});
}

int ShopInfo::getExhibitionLevel(int slot) const { return _exhibitionLv.at(static_cast<std::size_t>(slot)); }

void ShopInfo::exhibitionUpgrade(int slot) {
    int& level = _exhibitionLv.at(static_cast<std::size_t>(slot));
    // At the top level nothing changes and no event is posted.
    if (level >= kMaxExhibitionLevel) return;
    ++level;
    dirtyPost(ShopStatus_ExhibitionUpgraded, this, {.slot = slot});
}

void ShopInfo::setCooperatingFloors(const std::vector<FloorInfoBase*>& run) {
    // The run has to include this shop, because the bonus subtracts one from its size; an empty
    // run would turn the bonus negative.
    _cooperating = run;
    dirtyPost(ShopStatus_Cooperation, this, {.cooperating = static_cast<int>(run.size())});
}

bool ShopInfo::getIsCooperatingState(FloorInfoBase* floor) const {
    return std::find(_cooperating.begin(), _cooperating.end(), floor) != _cooperating.end();
}

float ShopInfo::getCooperateShopAddition() const {
    if (!_cooperation) return 0.0F;
    // A fraction, not a percentage: a buff of 0.25 in a run of three gives 0.5, which
    // getSellReceiveGoldAddition counts as 50 percent.
    return _cooperation->buff * (static_cast<float>(_cooperating.size()) - 1.0F);
}
