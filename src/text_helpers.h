#pragma once

#include <string_view>

// Small text helpers shared by the key readers and the output check; none of
// them can fail.
namespace pembake {

// A UTF-8 byte order mark, which some editors put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace pembake
