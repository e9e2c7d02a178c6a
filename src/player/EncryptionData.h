#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "framework/Utils.h"

// One number kept as its decimal text.
template <typename T>
class EncryptionData {
public:
    EncryptionData() { set(T{}); }
    explicit EncryptionData(T value) { set(value); }

    T get() const { return Utils::translate<T>(_text); }
    void set(T value) { _text = Utils::translate<std::string>(value); }
    const std::string& text() const { return _text; }

private:
    std::string _text;
};

// Goods are kept with round-trip precision: six digits would round every amount above 100,000 on
// every store. Older texts read the same way. The text is printf's "%.9g" in the C locale, what a
// stream gives at that precision, without building one.
template <>
inline void EncryptionData<float>::set(float value) {
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    _text.assign(text, end.ptr);
}

// Read back as a C-locale stream reads the text, without building one (the save writes the goods
// each time): a number set wrote comes back exactly, and "inf" or "nan", which no stream reads,
// come back as the stream's 0.
template <>
inline float EncryptionData<float>::get() const {
    float value = 0.0F;
    const std::from_chars_result read = std::from_chars(_text.data(), _text.data() + _text.size(), value);
    return read.ec == std::errc{} && std::isfinite(value) ? value : 0.0F;
}
