#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using PaserkKeyTest = KeyFileTest;

// The fixture key as PASERK's data: URL-safe Base64 without its one '='.
const std::string kData = UrlSafeBase64(kFixtureKeyBytes).substr(0, 43);

TEST_F(PaserkKeyTest, ReadsK4AndK2PublicKeys) {
    const std::string kCases[] = {
        "k4.public." + kData,
        "\xEF\xBB\xBF\r\n  k2.public." + kData + " \t\r\n\r\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

TEST_F(PaserkKeyTest, RefusesEveryOtherType) {
    const std::string kMalformed =
        KeyPath() + ": malformed PASERK k4.public (not the unpadded base64url of 32 bytes)";
    // Real sizes are not needed: the type alone refuses the key.
    const std::string kSecret = "k4.secret." + UrlSafeBase64(kFixtureKeyBytes + kFixtureKeyBytes);
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {kSecret, KeyPath() + ": PASERK secret key (k4.secret), not a public key"},
        {"k4.local." + kData, KeyPath() + ": PASERK symmetric key (k4.local), not a public key"},
        {"k4.secret-wrap.pie." + kData,
         KeyPath() + ": PASERK wrapped secret key (k4.secret-wrap), not a public key"},
        {"k4.local-wrap.pie." + kData,
         KeyPath() + ": PASERK wrapped symmetric key (k4.local-wrap), not a public key"},
        {"k4.local-pw." + kData,
         KeyPath() + ": PASERK password-wrapped symmetric key (k4.local-pw), not a public key"},
        {"k4.secret-pw." + kData,
         KeyPath() + ": PASERK password-wrapped secret key (k4.secret-pw), not a public key"},
        {"k4.seal." + kData,
         KeyPath() + ": PASERK sealed symmetric key (k4.seal), not a public key"},
        {"k4.pid." + kData, KeyPath() + ": PASERK key ID (k4.pid), not a public key"},
        {"k3.public.AnFKXYQ1a3mzHm6nBpVEq1_s6DzChM1Sw5RnyEmzVBdIpjhMP5Di7fJOLbv8pN-wLw",
         KeyPath() + ": PASERK k3.public is not an Ed25519 key"},
        {"k1.public." + kData, KeyPath() + ": PASERK k1.public is not an Ed25519 key"},
        {"k4.pub." + kData, KeyPath() + ": malformed PASERK (unknown type k4.pub)"},
        {"k4.public", kMalformed},
        {"k4.public.", kMalformed},
        {"k4.public." + kData + "=", kMalformed},
        {"k4.public." + kData.substr(0, 42), kMalformed},
        {"k4.public." + UrlSafeBase64(kFixtureKeyBytes + "\x01"), kMalformed},
        {"k4.public." + Base64(kFixtureKeyBytes).substr(0, 43), kMalformed},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

TEST_F(PaserkKeyTest, HoldsOneKey) {
    const std::string kKey = "k4.public." + kData;
    const std::string kOther = "k4.public." + UrlSafeBase64(kOtherKeyBytes).substr(0, 43);
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {kKey + "\n" + kOther + "\n",
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {kKey + " " + kOther,
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {kKey + " release", KeyPath() + ": line 1: unexpected text after the key"},
        {kKey + "\r\n\r\n# release\r\n", KeyPath() + ": line 3: unexpected text after the key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

TEST(PaserkKeyFormat, ClaimsEveryPaserkFile) {
    const struct {
        std::string bytes;
        std::string format;
    } kCases[] = {
        {"k4.public." + kData, "PASERK"}, {"k4.local.", "PASERK"},
        {"k9.anything", "PASERK"},        {"k4", ""},
        {"k.public." + kData, ""},        {"k4.Public." + kData, ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(KeyFormatOf(c.bytes), c.format) << c.bytes;
}

}  // namespace
}  // namespace pembake::test
