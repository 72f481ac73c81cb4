#pragma once

#include <string_view>
#include <array>
#include <cstddef>

// Auto-generated — do not edit

struct DefaultKey {
    std::string_view name;
    std::string_view data;
};

inline constexpr std::string_view ключ_data = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr std::string_view 密钥_data = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr std::string_view café_data = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

inline constexpr std::array<DefaultKey, 3> AllDefaultKeys = {{
    DefaultKey{ "ключ", ключ_data },
    DefaultKey{ "密钥", 密钥_data },
    DefaultKey{ "café", café_data },
}};

inline constexpr std::size_t AllDefaultKeysSize = 3;
