// The dispatcher: what no reader claims, and what every file goes through.

#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using ReadPublicKeyTest = KeyFileTest;

TEST_F(ReadPublicKeyTest, AFileOfNoFormatHasNoPemBody) {
    const std::string kCases[] = {"", "\xEF\xBB\xBF \n\n", "# only a comment\n"};
    for (const auto& contents : kCases)
        EXPECT_EQ(Read(contents), "No PEM body found in: " + KeyPath()) << contents;
}

// The one question the output check asks: every reader answers it, secret and
// malformed keys included.
TEST(KeyFormatOf, NamesTheReaderThatClaimsTheFile) {
    const struct {
        std::string bytes;
        std::string format;
    } kCases[] = {
        {DerOf(kFixtureKeyBytes), "DER"},
        {std::string("== ed25519v1-secret: type0 ==\0\0\0", 32), "Tor"},
        {kFixtureKeyPem, "PEM"},
        {"-----BEGIN PRIVATE KEY-----\n", "PEM"},
        {"-----END PUBLIC KEY-----\n", "PEM"},
        {"untrusted comment: minisign encrypted secret key\nRWQAAA==\n", "minisign or signify"},
        {Base64("untrusted comment: rsign encrypted secret key\nRWQAAA==\n"), "Tauri"},
        {"ssh-rsa AAAAB3NzaC1yc2E= me\n", "OpenSSH"},
        {kFixtureKeyHex, "raw"},
        {std::string(128, 'f'), "raw"},
        {kFixtureKeyBytes, "raw"},
        {"", ""},
        {"#pragma once\n\n// Auto-generated\n", ""},
        {kFixtureKeyHex + " " + kFixtureKeyHex, "raw"},
        {kFixtureKeyHex + " comment", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(KeyFormatOf(c.bytes), c.format) << c.bytes;
}

// What --fingerprints and --list say of a key besides its bytes. The key
// number 01 02 ... 08 is, as minisign prints it, a little-endian number.
TEST_F(ReadPublicKeyTest, GivesTheFormatAndTheKeyIdThatTheFormatHas) {
    const std::string minisign = SignatureToolFileOf(kFixtureKeyBytes, "minisign public key 1");
    const std::string jwk =
        R"({"kty":"OKP","crv":"Ed25519","x":")" + UrlSafeBase64(kFixtureKeyBytes).substr(0, 43);
    const struct {
        std::string contents;
        std::string format;
        std::string keyId;
    } kCases[] = {
        {kFixtureKeyPem, "PEM", ""},
        {OpenSshLineOf(kFixtureKeyBytes), "OpenSSH", ""},
        {minisign, "minisign", "0807060504030201"},
        {SignatureToolFileOf(kFixtureKeyBytes, "signify public key"), "signify",
         "0807060504030201"},
        {SignatureToolFileOf(kFixtureKeyBytes, "verify with this"), "minisign or signify",
         "0807060504030201"},
        {Base64(SignatureToolBlobOf(kFixtureKeyBytes, "\xF0\x01\x02\x03\x04\x05\x06\xAB")),
         "minisign or signify", "AB060504030201F0"},
        {Base64(minisign), "Tauri", "0807060504030201"},
        {jwk + R"(","kid":"release-2027"})", "JWK", "release-2027"},
        // Shown in printable ASCII, so that no key id ends a line.
        {jwk + R"(","kid":"a\\b\n\u00e9"})", "JWK", "a\\\\b\\x0a\\xc3\\xa9"},
        // RFC 7517 makes a kid a string; another kind was never refused.
        {jwk + R"(","kid":7})", "JWK", ""},
        {jwk + R"("})", "JWK", ""},
    };
    for (const auto& c : kCases) {
        WriteFile(KeyPath(), c.contents);
        const KeyFromFile key = ReadUncheckedKeyFromFile(KeyPath());
        EXPECT_EQ(ToHex(key.key), kFixtureKeyHex) << c.contents;
        EXPECT_EQ(key.format, c.format) << c.contents;
        EXPECT_EQ(key.keyId, c.keyId) << c.contents;
    }
}

}  // namespace
}  // namespace pembake::test
