#pragma once

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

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
// every store. Older texts read the same way.
template <>
inline void EncryptionData<float>::set(float value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::setprecision(9) << value;
    _text = stream.str();
}
