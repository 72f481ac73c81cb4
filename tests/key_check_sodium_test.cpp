// The key check's verdict against two oracles: libsodium's
// crypto_core_ed25519_is_valid_point, which accepts exactly the keys that pass
// the point rules, and the check done the long way, with [8]P and [L]P, which
// names the same rule broken. Every sequence is seeded, so that a failure
// shows again on the next run.

#include "key_check.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "key_bytes.h"
#include "point_order_oracle.h"

namespace pembake {
namespace {

using test::Key;
using test::kSmallOrderPoints;
using test::WithSignFlipped;

template <typename Bytes>
void FillRandom(Bytes& bytes, std::mt19937_64& random) {
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
}

::testing::AssertionResult Agrees(const Ed25519PublicKey& key) {
    const PointFault fault = FindPointFault(key);
    const PointFault longWay = test::PointOrderFault(key);
    const int sodiumValid = crypto_core_ed25519_is_valid_point(key.data());
    if (fault == longWay && (fault == PointFault::kNone) == (sodiumValid == 1))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ToHex(key) << ": fault " << static_cast<int>(fault) << ", by [8]P and [L]P "
           << static_cast<int>(longWay) << ", libsodium's verdict " << sodiumValid;
}

class KeyCheckSodium : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

TEST_F(KeyCheckSodium, AgreesOnRandomStrings) {
    std::mt19937_64 random(8032);
    for (int i = 0; i < 100000; ++i) {
        Ed25519PublicKey key;
        FillRandom(key, random);
        ASSERT_TRUE(Agrees(key));
    }
}

TEST_F(KeyCheckSodium, AgreesOnEncodingsAtTheEdges) {
    std::vector<Ed25519PublicKey> keys;
    for (const char* hex : kSmallOrderPoints) keys.push_back(Key(hex));
    // y = p + k for every y from p to 2^255 - 1, y = p - k and y = k.
    for (int k = 0; k <= 18; ++k) {
        Ed25519PublicKey key;
        key.fill(0xff);
        key[31] = 0x7f;
        key[0] = static_cast<std::uint8_t>(0xed + k);
        keys.push_back(key);
        key[0] = static_cast<std::uint8_t>(0xed - 1 - k);
        keys.push_back(key);
        key.fill(0);
        key[0] = static_cast<std::uint8_t>(k);
        keys.push_back(key);
    }
    // Each with either sign bit: among them x = 0 with the sign bit, at y = 1
    // and y = p - 1.
    for (const Ed25519PublicKey& key : keys) {
        ASSERT_TRUE(Agrees(key));
        ASSERT_TRUE(Agrees(WithSignFlipped(key)));
    }
}

// Points of the subgroup from two sources, and each of them plus every
// small-order point.
TEST_F(KeyCheckSodium, AgreesOnValidAndMixedOrderPoints) {
    std::mt19937_64 random(8410);
    std::vector<Ed25519PublicKey> points;
    for (int i = 0; i < 2000; ++i) {
        unsigned char uniform[crypto_core_ed25519_UNIFORMBYTES];
        FillRandom(uniform, random);
        Ed25519PublicKey point;
        ASSERT_EQ(crypto_core_ed25519_from_uniform(point.data(), uniform), 0);
        points.push_back(point);
    }
    for (int i = 0; i < 500; ++i) {
        unsigned char seed[crypto_sign_SEEDBYTES];
        FillRandom(seed, random);
        Ed25519PublicKey key;
        unsigned char secret[crypto_sign_SECRETKEYBYTES];
        ASSERT_EQ(crypto_sign_seed_keypair(key.data(), secret, seed), 0);
        points.push_back(key);
    }
    for (const Ed25519PublicKey& point : points) {
        ASSERT_EQ(FindPointFault(point), PointFault::kNone) << ToHex(point);
        ASSERT_TRUE(Agrees(point));
        for (const char* hex : kSmallOrderPoints) {
            Ed25519PublicKey mixed;
            ASSERT_EQ(crypto_core_ed25519_add(mixed.data(), point.data(), Key(hex).data()), 0);
            if (mixed != point) {
                ASSERT_EQ(FindPointFault(mixed), PointFault::kNotInSubgroup) << ToHex(mixed);
            }
            ASSERT_TRUE(Agrees(mixed));
        }
    }
}

}  // namespace
}  // namespace pembake
