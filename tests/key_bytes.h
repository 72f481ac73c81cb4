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

// The eight points of order 1, 2, 4 and 8. The other sign of each is in the
// list too, except for y = 1 and y = p - 1, where x = 0 has no other sign.
inline const char* const kSmallOrderPoints[] = {
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "0100000000000000000000000000000000000000000000000000000000000000",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
};

// The same y with the other sign of x.
inline Ed25519PublicKey WithSignFlipped(Ed25519PublicKey key) {
    key[31] ^= 0x80;
    return key;
}

}  // namespace pembake::test
