// The test-side encoders, checked against references other than pembake, so
// that a test built with them cannot pass or fail through a wrong encoding.

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

// The vectors of RFC 4648, section 10: every length modulo 3.
TEST(TestEncoders, Base64GivesTheRfcVectors) {
    const struct {
        std::string bytes;
        std::string base64;
    } kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Base64(c.bytes), c.base64) << c.bytes;
    EXPECT_EQ(Base64("\xFB\xFF"), "+/8=");
    EXPECT_EQ(UrlSafeBase64("\xFB\xFF"), "-_8=");
    EXPECT_EQ(HexOf(BytesOfHex(kFixtureKeyHex)), kFixtureKeyHex);
}

class TestEncodersTest : public TempDirTest {};

// openssl writes each key's PEM and DER as the encoders build them.
TEST_F(TestEncodersTest, PemAndDerAreWhatOpensslWrites) {
    if (std::string(OPENSSL_EXE).empty()) GTEST_SKIP() << "no openssl that this build can run";
    for (const std::string& key : {kFixtureKeyBytes, kOtherKeyBytes}) {
        WriteFile(At("key.pem"), PemOf(key));
        ASSERT_EQ(Run({OPENSSL_EXE, "pkey", "-pubin", "-in", "key.pem", "-out", "out.pem"}).status,
                  0);
        ASSERT_EQ(Run({OPENSSL_EXE, "pkey", "-pubin", "-in", "key.pem", "-outform", "DER", "-out",
                       "out.der"})
                      .status,
                  0);
        EXPECT_EQ(ReadFile(At("out.pem")), PemOf(key)) << HexOf(key);
        EXPECT_EQ(ReadFile(At("out.der")), DerOf(key)) << HexOf(key);
    }
}

}  // namespace
}  // namespace pembake::test
