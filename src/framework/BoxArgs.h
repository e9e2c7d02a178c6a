#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

class BoxViewBase;

// What BoxController::showBox hands a box's typed showBox, decoded from its four untyped
// arguments by box type. Callers pass a call-back as a pointer to a BoxCallback, materials as a
// pointer to BoxMaterials, a text as a pointer to std::string (box 1029: a C string), a list as a
// pointer to std::vector<int>, ints through pointers to int; box 1004 takes the pointer's value.
// A box's subject travels as its id through a pointer to int (a floor's uid, a resident's
// configuration id): the box stays open across frames and looks its subject up when it uses it.
using BoxCallback = std::function<void(void*)>;
using BoxMaterials = std::map<int, long>;

namespace box_args {
struct Floor {
    int floorUid = 0;
};
struct Materials {
    const BoxMaterials* materials = nullptr;
    std::uint64_t value = 0;
    BoxCallback first, second;
};
struct DecorateType {
    long type = 0;
};
struct TextCallbacks {
    std::string text;
    BoxCallback first, second;
};
struct Int {
    int value = 0;
};
struct ShopPost {
    int shopUid = 0;
    int post = 0;
};
struct Resident {
    int residentId = 0;
};
struct Shop {
    int shopUid = 0;
};
struct Store {
    int page = 0;
    bool flag = false;
};
struct Callbacks {
    BoxCallback first, second;
};
struct Flag {
    bool value = false;
};
struct Ints {
    std::vector<int> values;
};
struct MaterialsCallback {
    const BoxMaterials* materials = nullptr;
    BoxCallback callback;
};
}  // namespace box_args

using BoxArgs = std::variant<box_args::Floor, box_args::Materials, box_args::DecorateType, box_args::TextCallbacks,
                             box_args::Int, box_args::ShopPost, box_args::Resident, box_args::Shop, box_args::Store,
                             box_args::Callbacks, box_args::Flag, box_args::Ints, box_args::MaterialsCallback>;

// The factories of the box types, filled by each subsystem's registration function at start-up.
// A typed box also registers how it takes its decoded arguments.
class BoxRegistry {
public:
    using Factory = std::function<BoxViewBase*()>;
    using Show = std::function<void(BoxViewBase*, const BoxArgs&)>;
    struct Entry {
        Factory create;
        Show show;
    };

    // False (and logged) for a type registered before: the first registration stays.
    static bool add(int type, Factory create, Show show = nullptr);
    static const Entry* find(int type);
    static std::size_t size();

private:
    static std::map<int, Entry>& entries();
};
