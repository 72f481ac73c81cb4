#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using DerKeyTest = KeyFileTest;

TEST_F(DerKeyTest, ReadsTheSubjectPublicKeyInfo) {
    EXPECT_EQ(Read(DerOf(kFixtureKeyBytes)), kFixtureKeyHex);
}

// A byte more than the outer SEQUENCE holds is no key: 32 of its bytes must not
// become one.
TEST_F(DerKeyTest, ABytePastTheKeyIsRefused) {
    EXPECT_EQ(Read(DerOf(kFixtureKeyBytes) + "\n"),
              KeyPath() + ": malformed DER (data after the outer SEQUENCE)");
}

// A PKCS#8 private key, v1 as openssl writes it and v2 with the public key
// inside, is refused as the private key it is.
TEST_F(DerKeyTest, RefusesPrivateKeysOfEitherVersion) {
    const std::string kSeed = kOtherKeyBytes;
    const std::string kCases[] = {
        BytesOfHex("302e020100300506032b657004220420") + kSeed,
        BytesOfHex("3051020101300506032b657004220420") + kSeed + BytesOfHex("812100") +
            kFixtureKeyBytes,
    };
    for (const auto& der : kCases) {
        EXPECT_EQ(Read(der), KeyPath() +
                                 ": DER private key, not a public key; get the public key with: "
                                 "openssl pkey -inform DER -in " +
                                 KeyPath() + " -pubout -out public.pem")
            << HexOf(der);
    }
}

}  // namespace
}  // namespace pembake::test
