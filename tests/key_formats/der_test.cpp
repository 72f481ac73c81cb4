#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using DerKeyTest = KeyFileTest;

TEST_F(DerKeyTest, ReadsTheSubjectPublicKeyInfo) {
    EXPECT_EQ(Read(DerOf(kFixtureKeyBytes)), kFixtureKeyHex);
}

// DER is told by its exact size: a byte more is no DER at all, and 32 of its
// bytes must not become a key.
TEST_F(DerKeyTest, ABytePastTheKeyIsNoDer) {
    EXPECT_EQ(Read(DerOf(kFixtureKeyBytes) + "\n"), "No PEM body found in: " + KeyPath());
}

}  // namespace
}  // namespace pembake::test
