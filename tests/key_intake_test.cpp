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

}  // namespace
}  // namespace pembake::test
