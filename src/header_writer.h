#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pembake {

// A key's name and its 64 hex digits.
using KeyEntry = std::pair<std::string, std::string>;
// Keys in command-line order.
using KeyList = std::vector<KeyEntry>;

// Writes the whole header for keys to out. Names are written verbatim, and
// stream errors are left to the caller.
void WriteHeader(std::ostream& out, const KeyList& keys);

}  // namespace pembake
