#pragma once

#include <string>

// The key names of each set, each listed by a source file that includes only
// that set's header.
std::string UpdateKeyNames();
std::string PluginKeyNames();

// Lists the names of a key set, space-separated.
template <typename Keys>
std::string NamesOf(const Keys& keys) {
    std::string names;
    for (const auto& key : keys) names += (names.empty() ? "" : " ") + std::string(key.name);
    return names;
}
