#pragma once

#include <functional>

// A link slot that may stay empty after start-up: its caller copes without it. Declare it with a
// comment saying why; every other slot must be filled by the game's registration.
template <class Signature>
struct OptionalLink : std::function<Signature> {
    using std::function<Signature>::function;
    using std::function<Signature>::operator=;
};
