#include "key.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake {
namespace {

using test::kFixtureKeyBytes;
using test::kFixtureKeyHex;

TEST(ToHex, SpellsLowercaseHighNibbleFirst) {
    Ed25519PublicKey key{};
    EXPECT_EQ(ToHex(key), std::string(64, '0'));
    key.fill(0xFF);
    EXPECT_EQ(ToHex(key), std::string(64, 'f'));
    key.fill(0xA5);
    std::string a5;
    for (std::size_t i = 0; i < key.size(); ++i) a5 += "a5";
    EXPECT_EQ(ToHex(key), a5);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(kFixtureKeyBytes[i]);
    EXPECT_EQ(ToHex(key), kFixtureKeyHex);
}

}  // namespace
}  // namespace pembake
