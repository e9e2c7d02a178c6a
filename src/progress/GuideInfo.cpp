#include "progress/GuideInfo.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/Utils.h"
#include "kit/JsonUtils.h"
#include "kit/OutsideValue.h"
#include "tower/ResidentInfo.h"

namespace {

// Reads 0 for a non-object, an absent member or one that is not an int, so a caller cannot tell
// these from a stored 0.
int intMember(const rapidjson::Value& value, const char* name) {
    if (!value.IsObject()) return 0;
    auto it = value.FindMember(name);
    return it != value.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

const std::vector<GuideStepCfg*>& sequenceSteps(int id) {
    const std::vector<GuideStepCfg*>& list = cfgAt(Configures::guide, id);
    if (list.empty()) throw std::out_of_range(kCfgKeyNotFound);
    return list;
}

// The steps of a configured sequence; null when it has none.
const std::vector<GuideStepCfg*>* configuredSteps(int id) {
    if (!Configures::guide) return nullptr;
    auto it = Configures::guide->find(id);
    return it != Configures::guide->end() && !it->second.empty() ? &it->second : nullptr;
}

// Enough for the handler's stack while it builds every configured sequence's object; more is
// taken from the heap.
constexpr std::size_t kBuildStackBytes = 2048;

// A member name the value refers to rather than copies: it lives as long as the program.
template <class Handler, std::size_t N>
void literalKey(Handler& handler, const char (&name)[N]) {
    handler.Key(name, static_cast<rapidjson::SizeType>(N - 1), false);
}

void writeStep(JsonSink& out, int sequence, int repeat) {
    out.startObject();
    out.member("cfgId", sequence);
    out.member("repeat", repeat);
    out.endObject();
}

}  // namespace

bool GuideStepInfo::writeJson(JsonSink& out) {
    writeStep(out, sequence, repeat);
    return true;
}

void GuideStepInfo::initWithSequence(int id) { initWithSequence(id, sequenceSteps(id)); }

void GuideStepInfo::initWithSequence(int id, const std::vector<GuideStepCfg*>& list) {
    sequence = id;
    first = list.front();
    cfg = first;
}

bool GuideStepInfo::initWithJson(const rapidjson::Value& value) {
    initWithSequence(intMember(value, "cfgId"));
    readRepeat(value);
    return true;
}

void GuideStepInfo::readRepeat(const rapidjson::Value& value) {
    // Runs count from 0 up to the sequence's "times", where it is used up.
    repeat = 0;
    if (const rapidjson::Value* saved = value.IsObject() ? JsonUtils::findMember(value, "repeat") : nullptr)
        repeat = outside::inRange<int>(*saved, 0, std::max(first->times, 0), "guide", "repeat").value_or(0);
}

void GuideStepInfo::initWithConfigure(const std::vector<GuideStepCfg*>& list) {
    if (list.empty()) throw std::out_of_range(kCfgKeyNotFound);
    first = list.front();
    cfg = first;
    sequence = first->cfgId;
    repeat = 0;
}

// True while there was a further step to move to. At the last step the run is counted and the
// sequence rewound: with three steps, two calls return true and the third returns false with
// repeat one higher.
bool GuideStepInfo::execNext() {
    if (cfg && cfg->next) {
        cfg = cfg->next;
        return true;
    }
    ++repeat;
    cfg = first;
    return false;
}

// A dismissal costs a run just as completion does, whatever step was showing.
void GuideStepInfo::setExecuted() {
    ++repeat;
    cfg = first;
}

void GuideStepInfo::setFinished() {
    // Rewound first because getIsUsedUp compares repeat with the current step's times, so repeat
    // must be taken from the same step.
    cfg = first;
    if (cfg) repeat = cfg->times;
}

GuideInfo::~GuideInfo() { clearUserResidents(); }

bool GuideInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.key("steps");
    out.startObject();
    // Read back as the key the running sequence is stored under.
    const int* running = nullptr;
    for (auto& [id, step] : steps) {
        out.key(std::to_string(id));
        step.writeJson(out);
        if (&step == executing) running = &id;
    }
    out.endObject();
    if (running) out.member("execCfgId", *running);
    out.endObject();
    return true;
}

void GuideInfo::addFreshSequences() {
    if (!Configures::guide) return;
    // Both go in id order: one walk finds where each sequence is or goes.
    auto at = steps.begin();
    for (auto& [id, list] : *Configures::guide) {
        while (at != steps.end() && at->first < id) ++at;
        if ((at != steps.end() && at->first == id) || list.empty()) continue;
        addStep(at, id)->second.initWithSequence(id, list);
    }
}

void GuideInfo::reserveSteps() {
    // Saved and fresh alike, every sequence held is a configured one.
    _stepMemory.reserve(Configures::guide ? Configures::guide->size() : 0);
}

bool GuideInfo::initWithJson(const rapidjson::Value& value) {
    reserveSteps();
    if (value.IsObject()) {
        auto list = value.FindMember("steps");
        if (list != value.MemberEnd() && list->value.IsObject()) {
            for (auto& m : list->value.GetObject()) {
                // A resource update may drop a sequence: its saved progress goes, the save loads.
                const int sequence = intMember(m.value, "cfgId");
                const std::vector<GuideStepCfg*>* configured = configuredSteps(sequence);
                if (!configured) {
                    engine::logTag(engine::LogLevel::Warn, "guide",
                                   "saved tutorial sequence %d is not configured; dropped", sequence);
                    continue;
                }
                // Filed under the sequence it holds, whatever the key says, so that no sequence
                // is counted twice and none goes missing.
                const long key = std::strtol(m.name.GetString(), nullptr, 10);
                if (key != sequence)
                    engine::logTag(engine::LogLevel::Warn, "guide", "saved tutorial sequence %d stored under \"%s\"",
                                   sequence, m.name.GetString());
                // A save holds its sequences in id order: each goes after the last.
                const auto at = !steps.empty() && std::prev(steps.end())->first >= sequence
                                    ? steps.lower_bound(sequence)
                                    : steps.end();
                if (at != steps.end() && at->first == sequence) continue;
                const auto placed = addStep(at, sequence);
                try {
                    placed->second.initWithSequence(sequence, *configured);
                    placed->second.readRepeat(m.value);
                } catch (...) {
                    steps.erase(placed);
                    throw;
                }
                if (placed->second.getIsUsedUp()) ++finished;
            }
        }
    }
    // 0 is what an absent member reads as: nothing was running.
    const int exec = intMember(value, "execCfgId");
    GuideStepInfo* running = exec != 0 ? getSequence(exec) : nullptr;
    // Only a forced step is resumed after a restart.
    if (running && running->cfg->force) executing = running;
    addFreshSequences();
    return true;
}

void GuideInfo::initWithConfigure() {
    reserveSteps();
    addFreshSequences();
}

rapidjson::Value GuideInfo::allFinishedValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    // Told straight to a document's own handler, the members writeJson and writeStep write: each
    // object is made at its size, and the handler's stack lives in this frame, so no memory is
    // taken but the value's own.
    alignas(std::max_align_t) char stackBytes[kBuildStackBytes];
    rapidjson::CrtAllocator stackBase;
    rapidjson::MemoryPoolAllocator<> stackMemory(stackBytes, sizeof stackBytes, sizeof stackBytes, &stackBase);
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>
        doc(&allocator, kBuildStackBytes / 2, &stackMemory);
    auto build = [](auto& handler) {
        handler.StartObject();
        literalKey(handler, "steps");
        handler.StartObject();
        rapidjson::SizeType sequences = 0;
        // The sequences addFreshSequences makes, each at the runs setFinished gives it.
        if (Configures::guide) {
            for (auto& [id, list] : *Configures::guide) {
                if (list.empty()) continue;
                char key[16];
                const auto written = std::to_chars(key, key + sizeof key, id);
                handler.Key(key, static_cast<rapidjson::SizeType>(written.ptr - key), true);
                handler.StartObject();
                literalKey(handler, "cfgId");
                handler.Int(id);
                literalKey(handler, "repeat");
                handler.Int(list.front() ? list.front()->times : 0);
                handler.EndObject(2);
                ++sequences;
            }
        }
        handler.EndObject(sequences);
        handler.EndObject(1);
        return true;
    };
    doc.Populate(build);
    rapidjson::Value value;
    value.Swap(doc);
    return value;
}

GuideInfo::Steps::iterator GuideInfo::addStep(Steps::iterator at, int id) {
    return steps.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
}

GuideStepInfo* GuideInfo::getSequence(int id) {
    auto it = steps.find(id);
    return it == steps.end() ? nullptr : &it->second;
}

void GuideInfo::setAllFinished() {
    executing = nullptr;
    finished = 0;
    for (auto& [id, step] : steps) {
        step.setFinished();
        if (step.getIsUsedUp()) ++finished;
    }
}

// Null means that the run ended or that none was running. The used-up test follows execNext, which
// by then has counted the run and rewound cfg.
GuideStepInfo* GuideInfo::executeNextStep() {
    ModelBaseInfo::_bDirty = true;
    if (!executing) return nullptr;
    if (executing->execNext()) return executing;
    if (executing->getIsUsedUp()) ++finished;
    executing = nullptr;
    return nullptr;
}

void GuideInfo::removeExecutingStep() {
    ModelBaseInfo::_bDirty = true;
    if (!executing) return;
    executing->setExecuted();
    if (executing->getIsUsedUp()) ++finished;
    executing = nullptr;
}

std::string GuideInfo::getRandomUserName() const {
    const UserNamesCfg* names = Configures::userNames;
    if (!names) throw std::out_of_range(kCfgKeyNotFound);
    const auto pick = [](const std::vector<std::string>& list) -> const std::string& {
        if (list.empty()) throw std::out_of_range(kCfgKeyNotFound);
        return list.at(static_cast<std::size_t>(Utils::getRandomNumber(0, static_cast<long>(list.size()) - 1)));
    };
    const std::string& first = pick(names->firstname);
    return first + pick(names->secondname);
}

// Builds the lists for both genders on the first call and reuses them until clearUserResidents.
// Throws when the system table is not loaded or has no entry for the gender. The residents stay
// owned here.
std::vector<ResidentInfo*>& GuideInfo::getUserResidents(GenderType gender) {
    if (_avatars.empty() && Configures::system) {
        for (GenderType g : {GenderType_Boy, GenderType_Girl}) {
            auto it = Configures::system->userInitResidentIds.find(g);
            if (it == Configures::system->userInitResidentIds.end()) continue;
            std::vector<ResidentInfo*>& list = _avatars[g];
            for (SystemCfg::UserInitResidentCfg* entry : it->second) {
                auto* resident = new ResidentInfo();
                resident->initWithConfigure(entry->resident);
                list.push_back(resident);
            }
        }
    }
    auto it = _avatars.find(gender);
    if (it == _avatars.end()) throw std::out_of_range(kCfgKeyNotFound);
    return it->second;
}

// Pointers handed out by getUserResidents dangle after this; the next call there builds new ones.
void GuideInfo::clearUserResidents() {
    for (auto& [gender, list] : _avatars)
        for (ResidentInfo* r : list) delete r;
    _avatars.clear();
}
