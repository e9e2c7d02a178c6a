#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many bytes from the start of a text a reader may copy as they are, looking at many at once:
// most of a request or a save is such bytes, and the few a reader stops at are known.
namespace wareloft::server::bytes {

namespace detail {

inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kTops = 0x8080808080808080u;

inline uint64_t load(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether any of the eight bytes is below n (n up to 128), or is b.
inline bool below(uint64_t word, unsigned n) { return ((word - kOnes * n) & ~word & kTops) != 0; }
inline bool equal(uint64_t word, unsigned char b) { return below(word ^ (kOnes * b), 1); }

// The bytes before the first that stop(word of 8) or stopByte(byte) finds, sixteen at a time
// where the machine has SSE2 (stopBlock), eight where it has not.
template <class Block, class Word, class Byte>
size_t run(const unsigned char* p, size_t size, Block stopBlock, Word stopWord, Byte stopByte) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; size - i >= 16; i += 16) {
        unsigned mask = stopBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#else
    (void)stopBlock;
#endif
    for (; size - i >= 8 && !stopWord(load(p + i)); i += 8) {}
    while (i < size && !stopByte(p[i])) ++i;
    return i;
}

}  // namespace detail

#if defined(__SSE2__)
// Of sixteen bytes, a bit for each JSON's writer escapes in a string: control characters, quotes,
// backslashes.
inline unsigned jsonEscapes(const unsigned char* p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}
#endif

// Bytes a URL decoder copies as they are: no % and no +.
inline size_t urlPlain(const unsigned char* p, size_t size) {
    return detail::run(
        p, size,
#if defined(__SSE2__)
        [](__m128i v) {
        __m128i percent = _mm_cmpeq_epi8(v, _mm_set1_epi8('%'));
        __m128i plus = _mm_cmpeq_epi8(v, _mm_set1_epi8('+'));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(percent, plus)));
        },
#else
        nullptr,
#endif
        [](uint64_t w) { return detail::equal(w, '%') || detail::equal(w, '+'); },
        [](unsigned char c) { return c == '%' || c == '+'; });
}

// Characters of one byte other than NUL: 1 to 127.
inline size_t asciiPlain(const unsigned char* p, size_t size) {
    return detail::run(
        p, size,
#if defined(__SSE2__)
        [](__m128i v) {
        __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(zero, v)));
        },
#else
        nullptr,
#endif
        [](uint64_t w) { return (w & detail::kTops) != 0 || detail::below(w, 1); },
        [](unsigned char c) { return c == 0 || c >= 0x80; });
}

}  // namespace wareloft::server::bytes
