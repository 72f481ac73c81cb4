#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using RawKeyTest = KeyFileTest;

// The counting key in standard Base64.
const std::string kBase64 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST_F(RawKeyTest, ReadsHexAndBase64) {
    const std::string kCases[] = {
        kCountingKeyHex,
        "\n  000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f \t\n\n",
        kBase64,
        kBase64.substr(0, 43) + "\r\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kCountingKeyHex) << contents;
    const std::string kHighKey = "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
    EXPECT_EQ(Read("4OHi4-Tl5ufo6err7O3u7_Dx8vP09fb3-Pn6-_z9_v8="), kHighKey);
    EXPECT_EQ(Read("4OHi4-Tl5ufo6err7O3u7_Dx8vP09fb3-Pn6-_z9_v8"), kHighKey);
}

TEST_F(RawKeyTest, ParsesTheTokenStrictly) {
    const std::string kNoKey = "No PEM body found in: " + KeyPath();
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {std::string(63, 'a'), kNoKey},
        {std::string(65, 'a'), kNoKey},
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8==", kNoKey},
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=", kNoKey},
        // 4k+1 characters: the padding does not fit the length.
        {kBase64.substr(0, 43) + "==", kNoKey},
        {"AAEC AwQF", kNoKey},
        {std::string(128, '0'),
         KeyPath() + ": raw key of 64 bytes: a libsodium secret key (seed and public key) or a "
                     "signature, not a public key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

}  // namespace
}  // namespace pembake::test
