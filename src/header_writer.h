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

// What the header holds besides the keys' names and hex digits.
struct HeaderOptions {
    // Everything but the includes is declared inside it, unless it is empty.
    std::string_view nameSpace;
    // Each key's 32 bytes too, as N_bytes and DefaultKey::bytes.
    bool bytes = false;
    // Under --fingerprints, one for each key, in order: what the comment line
    // above its N_data says after "// N: " (see FingerprintNote); else none.
    std::vector<std::string> fingerprints;
};

// Appends the whole header for keys to out. Names are written verbatim.
void WriteHeader(std::string& out, const KeyList& keys, const HeaderOptions& options = {});

}  // namespace pembake
