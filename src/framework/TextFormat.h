#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

// Texts of the text table are printf formats written by hand and replaceable by a downloaded
// update, so they are never handed to printf as they stand. `formatText` fills one with the
// arguments the caller passes and checks every conversion against them, in order: an integer
// conversion (d i u x X c) takes an integer, a floating one (f F e E g G) a number, %s a text,
// and "%%" is a percent sign. A text whose conversions differ from the arguments in number,
// kind or form (%n, '*' widths, unknown letters) is shown as it stands, and the mismatch logged.
class FormatArg {
public:
    FormatArg(int v) : _value(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : _value(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : _value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : _value(static_cast<std::int64_t>(v)) {}
    FormatArg(float v) : _value(static_cast<double>(v)) {}
    FormatArg(double v) : _value(v) {}
    FormatArg(const char* v) : _value(std::string(v ? v : "")) {}
    FormatArg(std::string v) : _value(std::move(v)) {}

    const std::variant<std::int64_t, double, std::string>& value() const { return _value; }

private:
    std::variant<std::int64_t, double, std::string> _value;
};

std::string formatText(const std::string& format, std::initializer_list<FormatArg> args);
