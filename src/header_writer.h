#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pembake {

// A key's name and its 64 hex digits.
using KeyEntry = std::pair<std::string, std::string>;
// Keys in command-line order.
using KeyList = std::vector<KeyEntry>;

// Appends the whole header for keys to out. With a nameSpace, everything but
// the includes is declared inside it. Names are written verbatim.
void WriteHeader(std::string& out, const KeyList& keys, std::string_view nameSpace = {});

}  // namespace pembake
