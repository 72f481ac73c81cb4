#pragma once

#include <string_view>
#include <array>
#include <cstddef>

// Auto-generated — do not edit

struct DefaultKey {
    std::string_view name;
    std::string_view data;
};

inline constexpr std::string_view release_data = "d3e166e84ca1aa880c9ffa5e69e2e8801e9077465cab94f853ab6fe2f4d058c3";
inline constexpr std::string_view staging_data = "f96e0cf425dfddd5d3b390b049e3e5ad2cd29e378892127fb5212055e6856a58";

inline constexpr std::array<DefaultKey, 2> AllDefaultKeys = {{
    DefaultKey{ "release", release_data },
    DefaultKey{ "staging", staging_data },
}};

inline constexpr std::size_t AllDefaultKeysSize = 2;
