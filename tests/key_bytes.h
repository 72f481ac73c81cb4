#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "key.h"

// Keys for the key check's tests, spelled as 64 hex digits.
namespace pembake::test {

inline Ed25519PublicKey Key(const std::string& hex) {
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return key;
}

// The same y with the other sign of x.
inline Ed25519PublicKey WithSignFlipped(Ed25519PublicKey key) {
    key[31] ^= 0x80;
    return key;
}

}  // namespace pembake::test
