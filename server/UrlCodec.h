#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wareloft::server {

// Decodes a request body: + is a blank, %XY is the byte XY (either case), every other
// byte is copied. A % without two hexadecimal digits after it makes the body invalid.
std::optional<std::string> urlDecode(std::string_view body);

// The client's encoding: letters, digits and -._~ stay, the blank becomes +, every
// other byte %XY in upper case. Used by tests, the benchmark and the fuzzer.
std::string urlEncode(std::string_view text);

}  // namespace wareloft::server
