#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using TorKeyTest = KeyFileTest;

// tor's 32-byte headers: the tag, NUL-padded.
const std::string kPublicHeader = std::string("== ed25519v1-public: type0 ==\0\0\0", 32);
const std::string kSecretHeader = std::string("== ed25519v1-secret: type0 ==\0\0\0", 32);

TEST_F(TorKeyTest, ReadsTheKeyAfterTheHeader) {
    EXPECT_EQ(Read(kPublicHeader + kFixtureKeyBytes), kFixtureKeyHex);
}

TEST_F(TorKeyTest, RefusesSecretAndMalformedKeyFiles) {
    const std::string kSecret =
        KeyPath() + ": Tor secret key, not a public key; use the public key file beside it";
    const std::string kMalformed = KeyPath() + ": malformed Tor public key file";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        // Tor's secret key file: the header, then the 64-byte expanded secret key.
        {kSecretHeader + kFixtureKeyBytes + kOtherKeyBytes, kSecret},
        {kSecretHeader + kFixtureKeyBytes, kSecret},
        {kPublicHeader + kFixtureKeyBytes.substr(1), kMalformed},
        {kPublicHeader + kFixtureKeyBytes + "\n", kMalformed},
        {kPublicHeader + kFixtureKeyBytes + kOtherKeyBytes, kMalformed},
        // The signing key's secret file, and tor's headers of other files.
        {std::string("== ed25519v1-secret: type4 ==\0\0\0", 32) + kFixtureKeyBytes + kOtherKeyBytes,
         kSecret},
        {std::string("== ed25519v1-cert: type4 ==\0\0\0\0\0", 32) + kFixtureKeyBytes,
         KeyPath() + ": malformed Tor key file (header \"== ed25519v1-cert: type4 ==\")"},
        {std::string("== a\nb\xFF ==") + std::string(22, '\0') + kFixtureKeyBytes,
         KeyPath() + ": malformed Tor key file (header \"== a?b? ==\")"},
        // Without its NUL padding the header is no Tor key file's.
        {kPublicHeader.substr(0, 29) + kFixtureKeyBytes, "No PEM body found in: " + KeyPath()},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << HexOf(c.contents);
}

}  // namespace
}  // namespace pembake::test
