#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using RawKeyTest = KeyFileTest;

// The fixture key in standard Base64: 44 characters, the last one padding.
const std::string kBase64 = Base64(kFixtureKeyBytes);

// The hex with its first 16 bytes in capitals.
std::string MixedCaseHex(const std::string& hex) {
    std::string mixed = hex;
    for (std::size_t i = 0; i < 32; ++i) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
    return mixed;
}

TEST_F(RawKeyTest, ReadsHexAndBase64) {
    // Hex digits in both cases, and the URL-safe alphabet's '-' and '_'.
    const std::string mixedCase = MixedCaseHex(kFixtureKeyHex);
    ASSERT_NE(mixedCase.find_first_of("ABCDEF"), std::string::npos);
    ASSERT_NE(mixedCase.find_first_of("abcdef"), std::string::npos);
    const std::string urlSafe = UrlSafeBase64(kFixtureKeyBytes);
    ASSERT_NE(urlSafe.find('-'), std::string::npos);
    ASSERT_NE(urlSafe.find('_'), std::string::npos);
    const std::string kCases[] = {
        kFixtureKeyHex, "\n  " + mixedCase + " \t\n\n", kBase64, kBase64.substr(0, 43) + "\r\n",
        urlSafe,        urlSafe.substr(0, 43),
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

// The Base64 with the bits that the padding leaves over in its last character set.
std::string WithBitsLeftOver(std::string base64) {
    const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    base64[42] = kAlphabet[kAlphabet.find(base64[42]) + 1];
    return base64;
}

TEST_F(RawKeyTest, ParsesTheTokenStrictly) {
    const std::string kNoKey = "No PEM body found in: " + KeyPath();
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {std::string(63, 'a'), kNoKey},
        {std::string(65, 'a'), kNoKey},
        {kBase64 + "=", kNoKey},
        {WithBitsLeftOver(kBase64), kNoKey},
        // 4k+1 characters: the padding does not fit the length.
        {kBase64.substr(0, 43) + "==", kNoKey},
        {kBase64.substr(0, 4) + " " + kBase64.substr(4, 4), kNoKey},
        {std::string(128, '0'),
         KeyPath() + ": raw key of 64 bytes: a libsodium secret key (seed and public key) or a "
                     "signature, not a public key"},
        // A file of raw keys holds one; a key and a word is no raw key file.
        {kFixtureKeyHex + " " + kOtherKeyHex,
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {kFixtureKeyHex + "\n" + Base64(kOtherKeyBytes) + "\n",
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {kFixtureKeyHex + " release\n", kNoKey},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

TEST_F(RawKeyTest, ReadsTheKeysOwnBytes) {
    EXPECT_EQ(Read(kFixtureKeyBytes), kFixtureKeyHex);
    // Text of 64 bytes with bytes outside printable ASCII is still read as text.
    const std::string kTextCases[] = {
        std::string("\xEF\xBB\xBF") + kBase64 + std::string(17, '\n'),
        "\v\f" + kBase64 + std::string(18, ' '),
    };
    for (const auto& contents : kTextCases) {
        ASSERT_EQ(contents.size(), 64u);
        EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
    }
}

// A byte order mark and ASCII text as UTF-16LE, as PowerShell 5 writes it.
std::string Utf16LittleEndian(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

TEST_F(RawKeyTest, TakesOnlyThirtyTwoBytesThatNoTextHolds) {
    const std::string kNoKey = "No PEM body found in: " + KeyPath();
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {kFixtureKeyBytes + kOtherKeyBytes,
         KeyPath() + ": raw key of 64 bytes: a libsodium secret key (seed and public key) or a "
                     "signature, not a public key"},
        {kFixtureKeyBytes.substr(1), kNoKey},
        {kFixtureKeyBytes + "\n", kNoKey},
        // 32 bytes of text are no key, however printable.
        {kFixtureKeyHex.substr(0, 32), kNoKey},
        {std::string(30, 'A') + "\r\n", kNoKey},
        {std::string(31, '\t') + "~", kNoKey},
        // Placeholders as people write them: UTF-8 with a line end, and
        // PowerShell 5's "placeholder17" > release.key, UTF-16 with its mark.
        {"TODO \xE2\x80\x93 mettre la cl\xC3\xA9 ici 036\n", kNoKey},
        {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9 " + std::string(21, 'x') + "\r\n", kNoKey},
        {Utf16LittleEndian("placeholder17\r\n"), kNoKey},
        {Utf16LittleEndian(std::string(29, 'x') + "\r\n"), kNoKey},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << HexOf(c.contents);
}

}  // namespace
}  // namespace pembake::test
