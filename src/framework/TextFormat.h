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
    FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string v) : value_(std::move(v)) {}

    const std::variant<std::int64_t, double, std::string>& value() const { return value_; }

private:
    std::variant<std::int64_t, double, std::string> value_;
};

std::string formatText(const std::string& format, std::initializer_list<FormatArg> args);
