// Each rule of the key check with real cases and its exact message. The points
// below were worked out once in Python, apart from this code.

#include "key_check.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "key_bytes.h"

namespace pembake {
namespace {

const std::string kPath = "keys/release.pem";

using test::Key;
using test::kSmallOrderPoints;
using test::WithSignFlipped;

// What CheckPublicKey throws, or "" when it accepts the key.
std::string RefusalOf(const Ed25519PublicKey& key, bool allowTestKeys) {
    try {
        CheckPublicKey(key, kPath, allowTestKeys);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// A point rule refuses with or without --allow-test-keys.
void ExpectPointRuleRefuses(const std::vector<Ed25519PublicKey>& keys, PointFault fault,
                            const std::string& message) {
    for (const Ed25519PublicKey& key : keys) {
        SCOPED_TRACE(ToHex(key));
        EXPECT_EQ(FindPointFault(key), fault);
        EXPECT_EQ(RefusalOf(key, false), kPath + ": " + message);
        EXPECT_EQ(RefusalOf(key, true), kPath + ": " + message);
    }
}

// Made by `openssl genpkey -algorithm ed25519`.
const std::vector<std::string> kOpensslKeys = {
    "a3d47b4d32fba65c143e264fc9bcd5cb2ca0b75f4b6deb520be0446b74f9f3c4",
    "b2bfe92e634d184d677f73d3c08d9ee59b4bee4a93d2324d8ed438a9c3639928",
    "b471246696dc65b23582fc431f3262b300e657c52ebe0df7d4e5f0eed7e58e77",
};

TEST(KeyCheck, RefusesNonCanonicalEncodings) {
    std::vector<Ed25519PublicKey> keys = {
        WithSignFlipped(Key(kSmallOrderPoints[2])),  // y = 1, x = 0 with the sign bit
        WithSignFlipped(Key(kSmallOrderPoints[7])),  // y = p - 1, x = 0 with the sign bit
    };
    // y = p + k, every y from p to 2^255 - 1, with either sign bit; p and p + 1
    // would be small-order points once reduced, but the encoding comes first.
    for (int k = 0; k <= 18; ++k) {
        Ed25519PublicKey key;
        key.fill(0xff);
        key[0] = static_cast<std::uint8_t>(0xed + k);
        key[31] = 0x7f;
        keys.push_back(key);
        keys.push_back(WithSignFlipped(key));
    }
    ExpectPointRuleRefuses(keys, PointFault::kNonCanonical,
                           "not a valid Ed25519 public key (non-canonical encoding)");
}

TEST(KeyCheck, RefusesPointsOffTheCurve) {
    ExpectPointRuleRefuses(
        {
            Key("0200000000000000000000000000000000000000000000000000000000000000"),
            Key("0200000000000000000000000000000000000000000000000000000000000080"),
            Key("0700000000000000000000000000000000000000000000000000000000000000"),
            Key("ebffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),  // p - 2
        },
        PointFault::kNotOnCurve, "not a valid Ed25519 public key (not a point on the curve)");
}

TEST(KeyCheck, RefusesPointsOfSmallOrder) {
    std::vector<Ed25519PublicKey> keys;
    for (const char* hex : kSmallOrderPoints) keys.push_back(Key(hex));
    ExpectPointRuleRefuses(
        keys, PointFault::kSmallOrder,
        "weak Ed25519 public key (a point of small order), under which signatures can be forged");
}

TEST(KeyCheck, RefusesPointsOutsideThePrimeOrderSubgroup) {
    ExpectPointRuleRefuses(
        {
            // The first OpenSSL key plus each small-order point but the identity.
            Key("83161029578263095ec11a2436d126c218a1a8fe8d94d5e1c512d15af292853b"),
            Key("6ae9efd6a87d9cf6a13ee5dbc92ed93de75e5701726b2a1e3aed2ea50d6d7ac4"),
            Key("0492a2420a14951a5fea623a30e8b661f3b8afb7d743f415ac3b2d15c2b8e4d7"),
            Key("842f4f94f2ddb15cac2d625fe8a94b0fb9a73702fb58c04cdf028de49d210a5d"),
            Key("69d0b06b0d224ea353d29da01756b4f04658c8fd04a73fb320fd721b62def5a2"),
            Key("e96d5dbdf5eb6ae5a0159dc5cf17499e0c47504828bc0bea53c4d2ea3d471b28"),
            Key("4a2b84b2cd0459a3ebc1d9b036432a34d35f48a0b49214adf41fbb948b060c3b"),
            // Points of the curve at small y and y near p, and the counting key
            // 00 01 ... 1f of the other tests.
            Key("0300000000000000000000000000000000000000000000000000000000000000"),
            Key("0300000000000000000000000000000000000000000000000000000000000080"),
            Key("eaffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),  // p - 3
            Key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
        },
        PointFault::kNotInSubgroup,
        "not a valid Ed25519 public key (not in the prime-order subgroup)");
}

TEST(KeyCheck, RefusesEachPublishedTestKeyUnlessAllowed) {
    const struct {
        std::string hex;
        std::string name;
    } kTestKeys[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "RFC 8032 TEST 1"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "RFC 8032 TEST 2"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "RFC 8032 TEST 3"},
        {"278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e", "RFC 8032 TEST 1024"},
        {"ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
         "RFC 8032 TEST SHA(abc)"},
        {"19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1", "RFC 8410 example"},
        {"3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29", "all-zero seed"},
    };
    for (const auto& testKey : kTestKeys) {
        SCOPED_TRACE(testKey.name);
        const Ed25519PublicKey key = Key(testKey.hex);
        EXPECT_EQ(FindPointFault(key), PointFault::kNone);
        EXPECT_EQ(RefusalOf(key, false),
                  kPath + ": published test key (" + testKey.name +
                      "): anyone can sign with it (--allow-test-keys accepts it in a test build)");
        EXPECT_EQ(RefusalOf(key, true), "");
        // Its negation is a valid key, and not one whose secret is known.
        EXPECT_EQ(RefusalOf(WithSignFlipped(key), false), "");
    }
}

TEST(KeyCheck, AcceptsKeysThatOpensslMade) {
    for (const std::string& hex : kOpensslKeys) {
        for (const Ed25519PublicKey& key : {Key(hex), WithSignFlipped(Key(hex))}) {
            SCOPED_TRACE(ToHex(key));
            EXPECT_EQ(FindPointFault(key), PointFault::kNone);
            EXPECT_EQ(RefusalOf(key, false), "");
            EXPECT_EQ(RefusalOf(key, true), "");
        }
    }
}

}  // namespace
}  // namespace pembake
