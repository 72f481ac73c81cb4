#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using SignatureToolKeyTest = KeyFileTest;

// "Ed", the key number 01 02 ... 08, then the fixture key: 42 bytes, so no padding.
const std::string kBlob = Base64(SignatureToolBlobOf(kFixtureKeyBytes));

TEST_F(SignatureToolKeyTest, ReadsThePublicKey) {
    const std::string kCases[] = {
        SignatureToolFileOf(kFixtureKeyBytes, "signify public key"),
        "untrusted comment: minisign public key 0807060504030201\r\n" + kBlob + "\r\n",
        kBlob,
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

TEST_F(SignatureToolKeyTest, RefusesSecretAndMalformedKeys) {
    const std::string kBad = KeyPath() + ": malformed minisign or signify public key";
    const std::string kSignifySecret = KeyPath() +
                                       ": signify secret key, not a public key; use the .pub file "
                                       "that signify -G wrote with it";
    const std::string kMinisignSecret =
        KeyPath() +
        ": minisign secret key, not a public key; get the public key with: minisign -R -s " +
        KeyPath() + " -p public.pub";
    const std::string kBlobAndAByte = Base64(SignatureToolBlobOf(kFixtureKeyBytes) + "\x20");
    // "Ed" and 156 zero bytes: a blob of minisign's secret key size.
    const std::string kMinisignSecretBlob = "RWQ" + std::string(208, 'A') + "=";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {"untrusted comment: signify public key\n", kBad},
        {"untrusted comment: signify public key\n" + kBlob + "\nmore\n", kBad},
        // "Et" for "Ed": no Ed25519 key.
        {"untrusted comment: signify public key\n" + Base64("Et" + kKeyNumber + kFixtureKeyBytes) +
             "\n",
         kBad},
        // A byte past the key is refused, not cut.
        {"untrusted comment: signify public key\n" + kBlobAndAByte + "\n", kBad},
        {kBlobAndAByte, "No PEM body found in: " + KeyPath()},
        // One stray digit after a bare token's 56 is no Base64 of whole bytes.
        {kBlob + "A", "No PEM body found in: " + KeyPath()},
        // A comment that says "secret key" is believed, whatever the blob's size.
        {"untrusted comment: signify secret key\n" + kBlob + "\n", kSignifySecret},
        {"untrusted comment: minisign secret key\n" + kBlob + "\n", kMinisignSecret},
        // Without a comment, the size tells whose secret key it is.
        {kMinisignSecretBlob, kMinisignSecret},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

}  // namespace
}  // namespace pembake::test
