// UTF-16 key files: converted to UTF-8 before any reader sees them.

#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using namespace std::string_literals;

using KeyTextTest = KeyFileTest;

// Real keys, made by Python's cryptography until one began with the bytes of
// a little-endian and one with those of a big-endian UTF-16 byte order mark.
const std::string kLittleEndianMarkKeyHex =
    "fffefb8c23725565f28fc733cb4b55770cddc2ca713763bce749729da7e4a327";
const std::string kBigEndianMarkKeyHex =
    "feffba0f217022a7b1fddaba999eb5a3bd333ed66d7d7b2b7a0e72eedaa707e7";

// UTF-16 of ASCII text, or of text with \uD83D\uDD11 (a key emoji, a
// surrogate pair) where it holds the byte '\x01', after a byte order mark.
std::string Utf16Of(const std::string& ascii, bool bigEndian) {
    std::string units = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto append = [&](unsigned unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        units += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    for (const char c : ascii) {
        if (c == '\x01') {
            append(0xD83D);
            append(0xDD11);
        } else {
            append(static_cast<unsigned char>(c));
        }
    }
    return units;
}

TEST_F(KeyTextTest, ReadsUtf16InEitherByteOrder) {
    const std::string kTexts[] = {
        kFixtureKeyPem,
        "# \x01 release\r\n" + OpenSshLineOf(kFixtureKeyBytes) + " me@host\r\n",
        kFixtureKeyHex + "\r\n",
    };
    for (const auto& text : kTexts) {
        for (const bool bigEndian : {false, true})
            EXPECT_EQ(Read(Utf16Of(text, bigEndian)), kFixtureKeyHex) << text << bigEndian;
    }
}

TEST_F(KeyTextTest, RefusesUtf16ThatDoesNotConvert) {
    const std::string kPem = Utf16Of(kFixtureKeyPem, false);
    const std::string kUnpaired =
        KeyPath() + ": UTF-16 file with an unpaired surrogate at byte offset ";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {kPem + "\n", KeyPath() + ": UTF-16 file of an odd number of bytes"},
        {Utf16Of(kFixtureKeyPem + "\n", true).substr(0, kPem.size() + 1),
         KeyPath() + ": UTF-16 file of an odd number of bytes"},
        // A high surrogate with no low one after it, and a low one alone.
        {kPem + "\x3D\xD8" + "A\0"s, kUnpaired + std::to_string(kPem.size())},
        {kPem + "\x3D\xD8", kUnpaired + std::to_string(kPem.size())},
        {"\xFF\xFE"
         "A\0"s +
             "\x11\xDD" + kPem.substr(2),
         kUnpaired + "4"},
        // Converted, the text goes through the readers as any other.
        {Utf16Of("-----BEGIN OPENSSH PRIVATE KEY-----\n", true),
         KeyPath() +
             ": OpenSSH private key, not a public key; get the public key with: "
             "ssh-keygen -y -f " +
             KeyPath()},
        {Utf16Of(kFixtureKeyHex + " release\n", false), "No PEM body found in: " + KeyPath()},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << HexOf(c.contents);
}

// A binary key of 32 or 64 bytes is read as bytes, whatever its first two.
TEST_F(KeyTextTest, ABinaryKeyMayBeginLikeAByteOrderMark) {
    for (const auto& hex : {kLittleEndianMarkKeyHex, kBigEndianMarkKeyHex}) {
        EXPECT_EQ(Read(BytesOfHex(hex)), hex);
        EXPECT_EQ(Read(BytesOfHex(hex) + kFixtureKeyBytes),
                  KeyPath() +
                      ": raw key of 64 bytes: a libsodium secret key (seed and public "
                      "key) or a signature, not a public key");
    }
}

TEST(KeyTextFormat, TheOutputCheckKnowsUtf16KeyFiles) {
    EXPECT_EQ(KeyFormatOf(Utf16Of(kFixtureKeyPem, true)), "PEM");
    EXPECT_EQ(KeyFormatOf(Utf16Of(OpenSshLineOf(kFixtureKeyBytes), false)), "OpenSSH");
    EXPECT_EQ(KeyFormatOf(Utf16Of("#pragma once\n\n// Auto-generated\n", false)), "");
}

}  // namespace
}  // namespace pembake::test
