/*
 * Fills a printf-style format without letting the format decide how the arguments are read. scan
 * cuts it into conversions, and formatText checks these against the arguments before it builds any
 * output, so a rejected format comes back whole. The output then alternates literal stretches with
 * conversions, each printed on its own through a pattern rebuilt to suit the stored value's type.
 */
#include "framework/TextFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/Log.h"

namespace {

enum class Kind { Integer, Floating, Text };

// The range is half-open: in "Lv %03d!" the conversion has begin 3 and end 7.
struct Conversion {
    std::size_t begin = 0, end = 0;  // the conversion's bytes in the format, '%' to the letter
    Kind kind = Kind::Integer;
    char letter = 'd';
};

// Splits the format into its conversions; false for a form that is never accepted.
bool scan(const std::string& f, std::vector<Conversion>& out) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        Conversion c;
        c.begin = i++;
        while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
        }
        while (i < f.size() && std::strchr("hlLqjzt", f[i])) ++i;  // lengths: the argument decides
        // The format ended before a letter, as in "50%".
        if (i >= f.size()) return false;
        c.letter = f[i];
        if (std::strchr("diuxXc", c.letter)) {
            c.kind = Kind::Integer;
        } else if (std::strchr("fFeEgG", c.letter)) {
            c.kind = Kind::Floating;
        } else if (c.letter == 's') {
            c.kind = Kind::Text;
        } else {
            return false;  // %n, %p, '*' and anything unknown
        }
        c.end = i + 1;
        out.push_back(c);
    }
    return true;
}

// The conversion's flags, width and precision without its length letters, ready for snprintf.
std::string printfConversion(const std::string& f, const Conversion& c, const char* length) {
    std::string s;
    // Stops short of the letter, which goes back after the new length: "%05ld" with "ll" becomes
    // "%05lld".
    for (std::size_t i = c.begin; i + 1 < c.end; ++i)
        if (!std::strchr("hlLqjzt", f[i])) s += f[i];
    return s + length + c.letter;
}

template <typename T>
void append(std::string& out, const std::string& pattern, T value) {
    // The first call only measures. For "%4lld" and 42 it returns 4, so the buffer gets 5 bytes
    // for the terminator and is then cut to 4. An empty text or a failed conversion adds nothing.
    int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (n <= 0) return;
    std::string piece(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), pattern.c_str(), value);
    piece.resize(static_cast<std::size_t>(n));
    out += piece;
}

void appendLiteral(std::string& out, const std::string& f, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        out += f[i];
        // Skips the second sign of a pair, so "100%%" gives "100%". Single signs never get here,
        // since scan took them as conversions.
        if (f[i] == '%' && i + 1 < to && f[i + 1] == '%') ++i;
    }
}

}  // namespace

std::string formatText(const std::string& format, std::initializer_list<FormatArg> args) {
    std::vector<Conversion> conversions;
    // The equal count keeps the walks over the arguments below within the list.
    bool ok = scan(format, conversions) && conversions.size() == args.size();
    if (ok) {
        auto arg = args.begin();
        for (const Conversion& c : conversions) {
            const auto& v = (arg++)->value();
            // An integer may fill a floating conversion, so 3 under "%.1f" gives "3.0", but 2.5
            // under "%d" is refused.
            ok = ok && ((c.kind == Kind::Text && std::holds_alternative<std::string>(v)) ||
                        (c.kind == Kind::Integer && std::holds_alternative<std::int64_t>(v)) ||
                        (c.kind == Kind::Floating && !std::holds_alternative<std::string>(v)));
        }
    }
    if (!ok) {
        engine::logTag(engine::LogLevel::Warn, "text", "text format does not fit its %zu argument(s): \"%s\"",
                       args.size(), format.c_str());
        return format;
    }
    std::string out;
    std::size_t at = 0;
    auto arg = args.begin();
    for (const Conversion& c : conversions) {
        appendLiteral(out, format, at, c.begin);
        const auto& v = (arg++)->value();
        if (c.kind == Kind::Text) {
            append(out, printfConversion(format, c, ""), std::get<std::string>(v).c_str());
        } else if (c.kind == Kind::Integer && c.letter == 'c') {
            // printf reads %c as an int, so this one gets no "ll".
            append(out, printfConversion(format, c, ""), static_cast<int>(std::get<std::int64_t>(v)));
        } else if (c.kind == Kind::Integer) {
            // The full 64-bit value is printed whatever length the text names, so -1 under "%x"
            // shows sixteen f digits.
            append(out, printfConversion(format, c, "ll"), static_cast<long long>(std::get<std::int64_t>(v)));
        } else {
            const double d = std::holds_alternative<double>(v) ? std::get<double>(v)
                                                               : static_cast<double>(std::get<std::int64_t>(v));
            append(out, printfConversion(format, c, ""), d);
        }
        at = c.end;
    }
    // The tail after the last conversion; a format without conversions passes through here whole,
    // its "%%" still reduced.
    appendLiteral(out, format, at, format.size());
    return out;
}
