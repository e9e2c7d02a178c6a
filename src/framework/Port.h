#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// A lower library's way up: it calls Port<Interface, Null>::get() and never checks for emptiness.
// Until the game's registration installs the real implementation the null one answers, whose
// methods return what the caller copes with when the subsystem is absent.
// Main thread only, like the controllers that call through it.
template <class Interface, class Null>
class Port {
    static_assert(std::is_base_of_v<Interface, Null>, "the null implementation serves as the interface");

public:
    static Interface& get() {
        std::unique_ptr<Interface>& current = slot();
        return current ? *current : null();
    }

    static bool installed() { return slot() != nullptr; }

    // Null goes back to the null implementation.
    static void install(std::unique_ptr<Interface> real) { slot() = std::move(real); }

    // A test's fake for its own scope; what was there before comes back when it ends, so scopes nest.
    class Scoped {
    public:
        explicit Scoped(std::unique_ptr<Interface> fake) : _previous(std::exchange(slot(), std::move(fake))) {}
        ~Scoped() { slot() = std::move(_previous); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        std::unique_ptr<Interface> _previous;
    };

private:
    // Never destroyed: a call at exit still finds a port.
    static std::unique_ptr<Interface>& slot() {
        static auto* current = new std::unique_ptr<Interface>();
        return *current;
    }
    static Interface& null() {
        static auto* instance = new Null();
        return *instance;
    }
};
