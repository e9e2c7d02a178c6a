/*
 * Counts the members of an aggregate at compile time and hands each one, by reference and in
 * declaration order, to a visitor. The count comes from probing: a placeholder that converts to
 * whatever type is asked for is added to a brace initialiser until the aggregate accepts no more.
 * That number then selects one structured binding with exactly as many names, and the visitor is
 * called on each name in turn. The probing leaves nothing to do at run time but the visitor calls,
 * and no state is kept between walks. A member count outside 1 to 40 stops the build.
 */
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// Visits every member of a links structure (an aggregate of call slots) without naming them, so
// a slot added later is checked without anyone remembering to list it.
namespace fieldwalk {

// Stands in for a value of unknown type when T{...} is tried. The compiler deduces the conversion
// from the member being initialised, so the first placeholder turns into the type of the first
// member, the second into that of the second, and the probe needs no knowledge of the member
// types.
struct Any {
    // Declared without a body because the probes use it only inside decltype, where nothing is
    // evaluated. A use in evaluated code would compile and then fail to link. It yields exactly
    // the type asked for, so braces, which reject narrowing, do not refuse an arithmetic member.
    template <class T>
    operator T() const;
};

// Takes part only when T can be built from braces holding one value of each type in A. The attempt
// sits in the return type, so a failure merely removes this overload instead of stopping the
// build, and the comma makes the resulting type bool. For a struct of two ints, two placeholders
// keep this overload and three remove it.
template <class T, class... A>
constexpr auto initialisable(int) -> decltype(T{std::declval<A>()...}, true) { return true; }
// The fallback for a refused initialiser list. The call passes 0, which is an int: the overload
// above matches exactly and wins whenever it exists, while this one needs a conversion to long.
// Giving both the same parameter type would make a successful probe ambiguous.
template <class T, class... A>
constexpr bool initialisable(long) { return false; }

// The pack A holds the placeholders accepted so far, so its length is the running count. For a
// struct of two ints, one and two placeholders are accepted, three are refused, and the answer is
// 2. Counting stops at the first refusal, so members after the first must be able to start from an
// empty initialiser: if one cannot, the very first probe fails and the count is 0. A built-in
// array member takes one placeholder per element, so an int[2] followed by an int counts as 3, and
// the binding to two members then does not compile.
template <class T, class... A>
constexpr std::size_t countFields() {
    // This test comes before the probe so that the recursion ends even for a type that takes any
    // number of initialisers, such as one with an initializer_list constructor. With 40 members
    // the forty-first placeholder is refused and 40 is returned. With 41 members it is accepted,
    // the next level holds 41 placeholders, and the result is 0.
    if constexpr (sizeof...(A) > 40) return 0;
    else if constexpr (!initialisable<T, A..., Any>(0)) return sizeof...(A);
    else return countFields<T, A..., Any>();
}

// A constant, so it can be used in static_assert and if constexpr. Zero has two meanings, no
// countable members or too many of them, and forEachField() rejects both alike.
template <class T>
constexpr std::size_t fieldCount = countFields<T>();

// Takes the structure by non-const reference, so a temporary cannot be passed, and a visitor may
// change the members it is given. The members can differ in type, so the visitor has to accept
// each of them, usually as a generic lambda that takes auto&. Its return value is ignored: it can
// skip a member by returning early, but it cannot end the walk.
template <class T, class Visit>
void forEachField(T& links, Visit&& visit) {
    // Must be a compile-time constant, since it decides which branch below is compiled.
    constexpr std::size_t n = fieldCount<T>;
    // Without this check a count of 0 would match no branch, and a walk that visits nothing would
    // compile and look like a pass. The chain below has no final else, so the upper bound here has
    // to stay equal to the highest branch.
    static_assert(n >= 1 && n <= 40, "a links structure of 1 to 40 members");
    // A structured binding needs a fixed number of names that equals the number of members, hence
    // one branch for each count. The branches must be if constexpr: the ones not chosen are
    // discarded for this T, whereas a plain if would compile them too and fail on the wrong number
    // of names.
    if constexpr (n == 1) {
        // The reference matters. With plain auto the whole structure would be copied, and the
        // visitor would see, and perhaps change, members of the copy.
        auto& [f0] = links;
        // The visitor is called by name and not forwarded, so one and the same object receives all
        // the calls. State it captures or holds, such as a position counter, therefore carries on
        // from one member to the next.
        visit(f0);
    }
    else if constexpr (n == 2) {
        auto& [f0, f1] = links;
        // Separate statements fix the order as declaration order. Written as arguments of a single
        // call, the visits would run in an unspecified order, and positions counted by the visitor
        // would lose their meaning.
        visit(f0); visit(f1);
    }
    else if constexpr (n == 3) {
        auto& [f0, f1, f2] = links;
        visit(f0); visit(f1); visit(f2);
    }
    else if constexpr (n == 4) {
        auto& [f0, f1, f2, f3] = links;
        visit(f0); visit(f1); visit(f2); visit(f3);
    }
    else if constexpr (n == 5) {
        // The Sample structure in LinksFilledTest.cpp comes through here. Its std::array member is
        // f3 and its last function is f4, so a counter raised before each check reads 4 and 5 for
        // them. The array is one member here, and looking inside it is left to the visitor.
        auto& [f0, f1, f2, f3, f4] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4);
    }
    else if constexpr (n == 6) {
        auto& [f0, f1, f2, f3, f4, f5] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5);
    }
    else if constexpr (n == 7) {
        auto& [f0, f1, f2, f3, f4, f5, f6] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6);
    }
    else if constexpr (n == 8) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7);
    }
    else if constexpr (n == 9) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8);
    }
    else if constexpr (n == 10) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9);
    }
    else if constexpr (n == 11) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10);
    }
    else if constexpr (n == 12) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11);
    }
    else if constexpr (n == 13) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12);
    }
    else if constexpr (n == 14) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13);
    }
    else if constexpr (n == 15) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14);
    }
    else if constexpr (n == 16) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15);
    }
    else if constexpr (n == 17) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16);
    }
    else if constexpr (n == 18) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17);
    }
    else if constexpr (n == 19) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18);
    }
    else if constexpr (n == 20) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19);
    }
    else if constexpr (n == 21) {
        // The names are zero-based positions, so the last one in a branch is always n - 1: f20 for
        // 21 members. A binding with a name too many or too few does not compile, so a slip in
        // this line shows up at once.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20] = links;
        // A visit left out of a line like this one does compile, and that member would silently go
        // unchecked. When adding or editing a branch, compare the visits with the names in the
        // binding one by one.
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20);
    }
    else if constexpr (n == 22) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21);
    }
    else if constexpr (n == 23) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22);
    }
    else if constexpr (n == 24) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23);
    }
    else if constexpr (n == 25) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24);
    }
    else if constexpr (n == 26) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25);
    }
    else if constexpr (n == 27) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26);
    }
    else if constexpr (n == 28) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27);
    }
    else if constexpr (n == 29) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28);
    }
    else if constexpr (n == 30) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29);
    }
    else if constexpr (n == 31) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30);
    }
    else if constexpr (n == 32) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31);
    }
    else if constexpr (n == 33) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32);
    }
    else if constexpr (n == 34) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33);
    }
    else if constexpr (n == 35) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34);
    }
    else if constexpr (n == 36) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34); visit(f35);
    }
    else if constexpr (n == 37) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34); visit(f35); visit(f36);
    }
    else if constexpr (n == 38) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34); visit(f35); visit(f36); visit(f37);
    }
    else if constexpr (n == 39) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34); visit(f35); visit(f36); visit(f37); visit(f38);
    }
    else if constexpr (n == 40) {
        // The highest branch. Going beyond 40 members takes three changes together: a new branch
        // here, the limit in countFields(), and the bound in the static_assert. Raising only the
        // assertion leaves a 41-member structure counted as 0, and raising both limits without a
        // branch gives a walk that visits nothing.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39] = links;
        visit(f0); visit(f1); visit(f2); visit(f3); visit(f4); visit(f5); visit(f6); visit(f7); visit(f8); visit(f9); visit(f10); visit(f11); visit(f12); visit(f13); visit(f14); visit(f15); visit(f16); visit(f17); visit(f18); visit(f19); visit(f20); visit(f21); visit(f22); visit(f23); visit(f24); visit(f25); visit(f26); visit(f27); visit(f28); visit(f29); visit(f30); visit(f31); visit(f32); visit(f33); visit(f34); visit(f35); visit(f36); visit(f37); visit(f38); visit(f39);
    }
}

}  // namespace fieldwalk
