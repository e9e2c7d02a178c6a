#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a test puts in place of the game's globals for its own duration: ports' fakes (through
// their Scoped), and plain globals such as a singleton pointer or a links struct. Each comes back
// as it was, in reverse order, when the test clears them or ends.
class Fakes {
public:
    Fakes() = default;
    Fakes(const Fakes&) = delete;
    Fakes& operator=(const Fakes&) = delete;
    ~Fakes() { clear(); }

    // The port answers with the fake until the end.
    template <class PortT, class Fake>
    Fake& port(std::unique_ptr<Fake> fake) {
        Fake& held = *fake;
        auto scope = std::make_shared<std::optional<typename PortT::Scoped>>();
        scope->emplace(std::move(fake));
        atEnd([scope] { scope->reset(); });
        return held;
    }
    template <class PortT, class Fake, class... Args>
    Fake& port(Args&&... args) {
        return port<PortT>(std::make_unique<Fake>(std::forward<Args>(args)...));
    }

    // The global holds the value until the end, then what it held before.
    template <class T, class V>
    T& set(T& global, V&& value) {
        auto previous = std::make_shared<T>(std::exchange(global, std::forward<V>(value)));
        atEnd([&global, previous] { global = std::move(*previous); });
        return global;
    }
    // The global as it is now comes back at the end, whatever the test puts in it meanwhile.
    template <class T>
    T& keep(T& global) {
        return set(global, T(global));
    }

    // Any other undoing, run in its turn among the rest.
    void atEnd(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

    void clear() {
        while (!undo_.empty()) {
            std::function<void()> undo = std::move(undo_.back());
            undo_.pop_back();
            undo();
        }
    }

private:
    std::vector<std::function<void()>> undo_;
};
