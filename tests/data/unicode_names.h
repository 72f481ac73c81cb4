#pragma once

#include <string_view>
#include <array>
#include <cstddef>

// Auto-generated — do not edit

struct DefaultKey {
    std::string_view name;
    std::string_view data;
};

inline constexpr std::string_view ключ_data = "a47b62571cfbbc9dff532f63166369b3d5fef0ac50fcefa5d3db4ee8cb0e1c0a";
inline constexpr std::string_view 密钥_data = "a47b62571cfbbc9dff532f63166369b3d5fef0ac50fcefa5d3db4ee8cb0e1c0a";
inline constexpr std::string_view café_data = "a47b62571cfbbc9dff532f63166369b3d5fef0ac50fcefa5d3db4ee8cb0e1c0a";

inline constexpr std::array<DefaultKey, 3> AllDefaultKeys = {{
    DefaultKey{ "ключ", ключ_data },
    DefaultKey{ "密钥", 密钥_data },
    DefaultKey{ "café", café_data },
}};

inline constexpr std::size_t AllDefaultKeysSize = 3;
