#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using DerKeyTest = KeyFileTest;

const std::string kSpkiPrefix("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12);

std::string CountingKeyBytes() {
    std::string bytes;
    for (char c = 0; c < 32; ++c) bytes += c;
    return bytes;
}

TEST_F(DerKeyTest, ReadsTheSubjectPublicKeyInfo) {
    EXPECT_EQ(Read(kSpkiPrefix + CountingKeyBytes()), kCountingKeyHex);
}

// DER is told by its exact size: a byte more is no DER at all, and 32 of its
// bytes must not become a key.
TEST_F(DerKeyTest, ABytePastTheKeyIsNoDer) {
    EXPECT_EQ(Read(kSpkiPrefix + CountingKeyBytes() + "\n"), "No PEM body found in: " + KeyPath());
}

}  // namespace
}  // namespace pembake::test
