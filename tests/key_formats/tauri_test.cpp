#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using TauriKeyTest = KeyFileTest;

// A minisign public key file, as minisign -G writes it: 113 bytes, so its
// Base64 ends in one '='.
const std::string kMinisignFile =
    SignatureToolFileOf(kFixtureKeyBytes, "minisign public key 0807060504030201");
const std::string kToken = Base64(kMinisignFile);

TEST_F(TauriKeyTest, ReadsTheMinisignKeyInside) {
    ASSERT_EQ(kToken.back(), '=');
    const std::string kCases[] = {
        kToken,
        kToken + "\r\n",
        "\n " + kToken + " \n\n",
        // minisign's own leniency inside: CRLF and blank lines.
        Base64("untrusted comment: minisign public key\r\n\r\n" +
               Base64(SignatureToolBlobOf(kFixtureKeyBytes)) + "\r\n"),
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

TEST_F(TauriKeyTest, RefusesSecretKeysDamageAndMoreThanTheKey) {
    const std::string kMalformed = KeyPath() + ": malformed Tauri updater key";
    const std::string kBadMinisign = KeyPath() + ": malformed minisign or signify public key";
    // "Ed" and 156 zero bytes: a blob of minisign's secret key size.
    const std::string kSecretFile =
        "untrusted comment: rsign encrypted secret key\nRWQ" + std::string(208, 'A') + "=\n";
    const std::string kOtherToken =
        Base64(SignatureToolFileOf(kOtherKeyBytes, "minisign public key 0807060504030201"));
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {Base64(kSecretFile), KeyPath() +
                                  ": minisign secret key, not a public key; get the public key "
                                  "with: minisign -R -s " +
                                  KeyPath() + " -p public.pub"},
        {kToken.substr(0, kToken.size() - 1), kMalformed},
        // "~~~~" puts a '-' in the URL-safe Base64.
        {UrlSafeBase64("untrusted comment: ~~~~" + kMinisignFile), kMalformed},
        {Base64(kMinisignFile + "more\n"), kBadMinisign},
        {Base64("untrusted comment: minisign public key\n" +
                Base64(SignatureToolBlobOf(kFixtureKeyBytes.substr(1))) + "\n"),
         kBadMinisign},
        {kToken + "\n" + kOtherToken + "\n",
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {kToken + " release\n", KeyPath() + ": line 1: unexpected text after the key"},
        {kToken + "\n\n# release\n", KeyPath() + ": line 3: unexpected text after the key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

}  // namespace
}  // namespace pembake::test
