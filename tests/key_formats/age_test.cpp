#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using AgeKeyTest = KeyFileTest;

// A recipient and its identity as age-keygen wrote them.
const std::string kRecipient = "age1cdhtwx3y5kgay54qlj4xdagg6ag6pm90r2t4ufq9wzgdsw064q0sa53kn8";
const std::string kIdentity =
    "AGE-SECRET-KEY-1LEX4WUF8W358A0LHSU9EN7V7PG88R89EF3CHS4XZPPQJYXDP27RQL7D7CL";

TEST_F(AgeKeyTest, RefusesRecipientsAndIdentities) {
    const std::string kCases[] = {
        kRecipient + "\n",
        "# created: 2026-12-31T10:12:14Z\n# public key: " + kRecipient + "\n" + kIdentity + "\n",
        "\xEF\xBB\xBF\r\n" + kIdentity + "\r\n",
        // A plugin's recipient is longer.
        "age1yubikey1q2w7u3vpya839jxxuq8g0sedh3d740d4xvn639sqhr95ejj8vu3hyfumptt\n",
    };
    for (const auto& contents : kCases) {
        EXPECT_EQ(Read(contents), KeyPath() + ": age key (X25519), not an Ed25519 key") << contents;
        EXPECT_EQ(KeyFormatOf(contents), "age") << contents;
    }
}

// What only begins like an age key is left to the other formats.
TEST_F(AgeKeyTest, OtherWordsAreNoAgeKeys) {
    const std::string kCases[] = {
        kRecipient.substr(0, 61),
        "AGE-SECRET-KEY-1",
        kRecipient + " release",
        "AGE-SECRET-KEY-1lex4wuf8w358a0lhsu9en7v7pg88r89ef3chs4xzppqjyxdp27rql7d7cl",
    };
    for (const auto& contents : kCases)
        EXPECT_EQ(Read(contents), "No PEM body found in: " + KeyPath()) << contents;
}

}  // namespace
}  // namespace pembake::test
