/*
 * Computes the SHA-256 digest of a message held whole in memory. Sha256 starts from kInitialHash
 * and passes each full 64-byte block straight from the message to HashBlock, which folds it into
 * the running hash. The leftover bytes are copied into a short padded tail that goes through the
 * same function, and the eight words are then written out as 32 bytes. Blocks must go in message
 * order, since each one starts from the hash the previous one left.
 */
#include "sha256.h"

#include <cstddef>
#include <string>

namespace pembake {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2).
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first
// 8 primes (FIPS 180-4, 5.3.3).
constexpr std::array<std::uint32_t, 8> kInitialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::size_t kBlockSize = 64;

// n must be from 1 to 31: at 0 or 32 one of the two shifts would be by the full width, which is
// undefined.
std::uint32_t RotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One block of 64 bytes into the hash value (FIPS 180-4, 6.2.2).
void HashBlock(std::array<std::uint32_t, 8>& hash, const unsigned char* block) {
    std::uint32_t w[64];
    for (std::size_t t = 0; t < 16; ++t) {
        // Each byte is widened to 32 unsigned bits first; as a plain int, a byte of 0x80 or more
        // shifted by 24 would reach the sign bit.
        w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
               std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
    }
    // Reaches back at most 16 words, so the first pass, t = 16, reads w[14], w[9], w[1] and w[0],
    // all filled above.
    for (std::size_t t = 16; t < 64; ++t) {
        const std::uint32_t s0 =
            RotateRight(w[t - 15], 7) ^ RotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 =
            RotateRight(w[t - 2], 17) ^ RotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = s1 + w[t - 7] + s0 + w[t - 16];
    }
    std::array<std::uint32_t, 8> v = hash;  // a, b, c, d, e, f, g, h
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t sum1 =
            RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
        const std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + sum1 + choose + kRoundConstants[t] + w[t];
        const std::uint32_t sum0 =
            RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const std::uint32_t t2 = sum0 + majority;
        // The right side is built in full from the old v before it is assigned, so no word is
        // overwritten while still needed.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t i = 0; i < 8; ++i) hash[i] += v[i];
}

}  // namespace

Sha256Digest Sha256(std::string_view message) {
    std::array<std::uint32_t, 8> hash = kInitialHash;
    // For 150 bytes, whole is 128 and the tail starts with the last 22.
    const std::size_t whole = message.size() - message.size() % kBlockSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    for (std::size_t at = 0; at < whole; at += kBlockSize) HashBlock(hash, bytes + at);

    // The rest, a 1 bit, zeros and the length in bits as 64 bits, big-endian,
    // filling one or two blocks (FIPS 180-4, 5.1.1).
    std::string tail(message.substr(whole));
    // A rest of 55 bytes becomes 56 here and needs no zeros, giving one block; a rest of 56
    // becomes 57 and is filled up to 120, giving two.
    tail += '\x80';
    while (tail.size() % kBlockSize != kBlockSize - 8) tail += '\0';
    // Widened before the multiplication, so that a 32-bit size_t does not overflow.
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) tail += static_cast<char>(bits >> shift & 0xff);
    const auto* tailBytes = reinterpret_cast<const unsigned char*>(tail.data());
    for (std::size_t at = 0; at < tail.size(); at += kBlockSize) HashBlock(hash, tailBytes + at);

    Sha256Digest digest{};
    // Most significant byte first: i = 5 takes hash[1] shifted right by 16.
    for (std::size_t i = 0; i < 32; ++i)
        digest[i] = static_cast<std::uint8_t>(hash[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

}  // namespace pembake
