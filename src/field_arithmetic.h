#pragma once

#include <array>
#include <cstdint>

#include "key.h"

// Arithmetic in the field mod p = 2^255 - 19, for the key check. The
// operations are inline and constexpr, so that the check's loops of squarings
// compile to straight code and its constants are worked out by the compiler.
namespace pembake {

// The sums of 64 x 64-bit products that field multiplication needs, up to
// 2^115: the compiler's 128-bit type where it has one, else three words of
// plain 64-bit arithmetic, which every compiler has (MSVC lacks the type).
#if defined(__SIZEOF_INT128__) && !defined(PEMBAKE_PORTABLE_MULTIPLY)
__extension__ typedef unsigned __int128 WideProduct;

constexpr WideProduct Product(std::uint64_t a, std::uint64_t b) {
    return static_cast<WideProduct>(a) * b;
}
constexpr std::uint64_t Low(WideProduct w) { return static_cast<std::uint64_t>(w); }
constexpr std::uint64_t Shift51(WideProduct w) { return static_cast<std::uint64_t>(w >> 51); }
#else
// low + middle 2^27 + high 2^54. Factors split at bit 27 give partial
// products small enough to add up without a carry: of the two factors one is
// below 2^55 and the other below 19 * 2^54, and a sum has at most five
// products and one carry, so every word stays below 2^62. Carries move once,
// in Shift51.
struct WideProduct {
    std::uint64_t low;
    std::uint64_t middle;
    std::uint64_t high;
};

constexpr std::uint64_t kMask27 = (std::uint64_t{1} << 27) - 1;

constexpr WideProduct Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & kMask27, a1 = a >> 27, b0 = b & kMask27, b1 = b >> 27;
    return {a0 * b0, a0 * b1 + a1 * b0, a1 * b1};
}
constexpr WideProduct operator+(WideProduct a, WideProduct b) {
    return {a.low + b.low, a.middle + b.middle, a.high + b.high};
}
constexpr WideProduct operator+(WideProduct a, std::uint64_t b) {
    return {a.low + (b & kMask27), a.middle + (b >> 27), a.high};
}
// The value mod 2^64: the words' wrapping sum.
constexpr std::uint64_t Low(WideProduct w) { return w.low + (w.middle << 27) + (w.high << 54); }
constexpr std::uint64_t Shift51(WideProduct w) {
    const std::uint64_t below54 = w.low + ((w.middle & kMask27) << 27);
    return (below54 >> 51) + (((w.middle >> 27) + w.high) << 3);
}
#endif

// An element of the field as five 51-bit limbs, little endian. Limbs may
// exceed 51 bits between operations: Mul and Sq take limbs below 2^54 and give
// limbs below 2^51 + 2^13; Sub takes a subtrahend with limbs no larger than
// 4p's (2^53 - 76, then 2^53 - 4).
using FieldElement = std::array<std::uint64_t, 5>;

constexpr std::uint64_t kMask51 = (std::uint64_t{1} << 51) - 1;
constexpr FieldElement kOne = {1, 0, 0, 0, 0};
// d = -121665/121666, the curve's constant.
constexpr FieldElement kD = {0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb,
                             0x52036cee2b6ff};
// 2^((p - 1)/4), a square root of -1.
constexpr FieldElement kSqrtMinusOne = {0x61b274a0ea0b0, 0xd5a5fc8f189d, 0x7ef5e9cbd0c60,
                                        0x78595a6804c9e, 0x2b8324804fc1d};

constexpr FieldElement Add(const FieldElement& a, const FieldElement& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3], a[4] + b[4]};
}

// a + 4p - b, so that no limb goes below zero.
constexpr FieldElement Sub(const FieldElement& a, const FieldElement& b) {
    constexpr std::uint64_t kFourP0 = 4 * ((std::uint64_t{1} << 51) - 19);
    constexpr std::uint64_t kFourP = 4 * kMask51;
    return {a[0] + kFourP0 - b[0], a[1] + kFourP - b[1], a[2] + kFourP - b[2], a[3] + kFourP - b[3],
            a[4] + kFourP - b[4]};
}

constexpr FieldElement Neg(const FieldElement& a) { return Sub(FieldElement{}, a); }

// Carries the column sums of a product down to limbs of about 51 bits;
// 2^255 = 19 mod p folds the top carry back into the lowest limb.
constexpr FieldElement Carry(WideProduct r0, WideProduct r1, WideProduct r2, WideProduct r3,
                             WideProduct r4) {
    r1 = r1 + Shift51(r0);
    r2 = r2 + Shift51(r1);
    r3 = r3 + Shift51(r2);
    r4 = r4 + Shift51(r3);
    std::uint64_t l0 = (Low(r0) & kMask51) + 19 * Shift51(r4);
    const std::uint64_t l1 = (Low(r1) & kMask51) + (l0 >> 51);
    l0 &= kMask51;
    return {l0, l1, Low(r2) & kMask51, Low(r3) & kMask51, Low(r4) & kMask51};
}

constexpr FieldElement Mul(const FieldElement& a, const FieldElement& b) {
    const std::uint64_t b1 = 19 * b[1], b2 = 19 * b[2], b3 = 19 * b[3], b4 = 19 * b[4];
    return Carry(Product(a[0], b[0]) + Product(a[1], b4) + Product(a[2], b3) + Product(a[3], b2) +
                     Product(a[4], b1),
                 Product(a[0], b[1]) + Product(a[1], b[0]) + Product(a[2], b4) + Product(a[3], b3) +
                     Product(a[4], b2),
                 Product(a[0], b[2]) + Product(a[1], b[1]) + Product(a[2], b[0]) +
                     Product(a[3], b4) + Product(a[4], b3),
                 Product(a[0], b[3]) + Product(a[1], b[2]) + Product(a[2], b[1]) +
                     Product(a[3], b[0]) + Product(a[4], b4),
                 Product(a[0], b[4]) + Product(a[1], b[3]) + Product(a[2], b[2]) +
                     Product(a[3], b[1]) + Product(a[4], b[0]));
}

// Fifteen products instead of Mul's twenty-five.
constexpr FieldElement Sq(const FieldElement& a) {
    const std::uint64_t a0x2 = 2 * a[0], a1x2 = 2 * a[1], a2x2 = 2 * a[2], a3x2 = 2 * a[3];
    const std::uint64_t a3x19 = 19 * a[3], a4x19 = 19 * a[4];
    return Carry(Product(a[0], a[0]) + Product(a1x2, a4x19) + Product(a2x2, a3x19),
                 Product(a0x2, a[1]) + Product(a2x2, a4x19) + Product(a[3], a3x19),
                 Product(a0x2, a[2]) + Product(a[1], a[1]) + Product(a3x2, a4x19),
                 Product(a0x2, a[3]) + Product(a1x2, a[2]) + Product(a[4], a4x19),
                 Product(a0x2, a[4]) + Product(a1x2, a[3]) + Product(a[2], a[2]));
}

constexpr FieldElement SqTimes(FieldElement a, int times) {
    for (int i = 0; i < times; ++i) a = Sq(a);
    return a;
}

// The unique representative below p.
FieldElement Canonical(FieldElement a);

bool IsZero(const FieldElement& a);
bool Equal(const FieldElement& a, const FieldElement& b);
// Whether the representative below p is odd: the sign of x in an encoding.
bool IsNegative(const FieldElement& a);

// z^((p - 5)/8) = z^(2^252 - 3), the exponent of a square root.
FieldElement PowP58(const FieldElement& z);

// The low 255 bits of an encoding, the y coordinate; not reduced mod p.
FieldElement LowBitsAsField(const Ed25519PublicKey& key);

}  // namespace pembake
