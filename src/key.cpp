/*
 * Turns key bytes and key ids into printable text, takes a key from the end of a blob, and builds
 * the refusals that readers return.
 */
#include "key.h"

#include <algorithm>
#include <cstddef>

namespace pembake {

std::string ToHex(const Ed25519PublicKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(key.size() * 2, '0');
    for (std::size_t j = 0; j < key.size(); ++j) {
        // A byte 0xA7 becomes 'a', then '7'.
        hex[2 * j] = kDigits[key[j] >> 4];
        hex[2 * j + 1] = kDigits[key[j] & 0x0F];
    }
    return hex;
}

Ed25519PublicKey KeyAtEnd(std::string_view blob) {
    Ed25519PublicKey key{};
    // A blob shorter than the key would put the start before its first byte.
    std::transform(blob.end() - static_cast<std::ptrdiff_t>(key.size()), blob.end(), key.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return key;
}

std::string ShownKeyId(std::string_view id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubling keeps a real backslash apart from the start of an \xNN escape.
        if (c == '\\')
            shown += "\\\\";
        else if (byte >= ' ' && byte <= '~')
            shown += c;
        else
            shown += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
    }
    return shown;
}

Refused Refusal(const std::string& path, const std::string& what) { return {path + ": " + what}; }

}  // namespace pembake
