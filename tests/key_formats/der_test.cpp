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

}  // namespace
}  // namespace pembake::test
