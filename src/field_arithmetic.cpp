/*
 * Brings field elements to their one reduced form, compares them there, and computes the power a
 * square root needs. Limbs are loose between operations, so two arrays may differ and still hold
 * the same element; the comparisons and the sign test therefore go through Canonical first.
 */
#include "field_arithmetic.h"

#include <cstddef>

namespace pembake {
namespace {

std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return word;
}

}  // namespace

FieldElement Canonical(FieldElement a) {
    // Two carry passes leave limbs below 2^51, the lowest below 2^51 + 19:
    // a value below 2^255 + 19, so at most one p to take away.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < 4; ++i) {
            a[i + 1] += a[i] >> 51;
            a[i] &= kMask51;
        }
        a[0] += 19 * (a[4] >> 51);
        a[4] &= kMask51;
    }
    // a >= p exactly when a + 19 reaches 2^255.
    std::uint64_t q = (a[0] + 19) >> 51;
    // q ends as 1 exactly when a is at least p. For a = p the lowest limb plus 19 is 2^51, and
    // that carry runs through the full limbs above; for p - 1 it stops at once.
    for (std::size_t i = 1; i < 5; ++i) q = (a[i] + q) >> 51;
    a[0] += 19 * q;
    for (std::size_t i = 0; i < 4; ++i) {
        a[i + 1] += a[i] >> 51;
        a[i] &= kMask51;
    }
    // Drops bit 255. With the 19 added above, this takes away p when q is 1.
    a[4] &= kMask51;
    return a;
}

bool IsZero(const FieldElement& a) { return Canonical(a) == FieldElement{}; }
bool Equal(const FieldElement& a, const FieldElement& b) { return Canonical(a) == Canonical(b); }
bool IsNegative(const FieldElement& a) { return (Canonical(a)[0] & 1) != 0; }

FieldElement PowP58(const FieldElement& z) {
    const FieldElement z2 = Sq(z);
    // The exponents add up as 2 * 4 + 1 = 9, then 9 + 2 = 11, then 22 + 9 = 31.
    const FieldElement z9 = Mul(SqTimes(z2, 2), z);
    const FieldElement z11 = Mul(z9, z2);
    const FieldElement z2e5 = Mul(Sq(z11), z9);  // z^(2^5 - 1), and so on below
    const FieldElement z2e10 = Mul(SqTimes(z2e5, 5), z2e5);
    const FieldElement z2e20 = Mul(SqTimes(z2e10, 10), z2e10);
    const FieldElement z2e40 = Mul(SqTimes(z2e20, 20), z2e20);
    const FieldElement z2e50 = Mul(SqTimes(z2e40, 10), z2e10);
    const FieldElement z2e100 = Mul(SqTimes(z2e50, 50), z2e50);
    const FieldElement z2e200 = Mul(SqTimes(z2e100, 100), z2e100);
    const FieldElement z2e250 = Mul(SqTimes(z2e200, 50), z2e50);
    // (2^250 - 1) * 4 + 1 = 2^252 - 3.
    return Mul(SqTimes(z2e250, 2), z);
}

// Limb i holds bits 51i to 51i + 50.
FieldElement LowBitsAsField(const Ed25519PublicKey& key) {
    const std::uint8_t* bytes = key.data();
    // Limb 1 starts at bit 51, which is byte 6 and 3 bits. The last load begins at byte 24 so that
    // it ends with the key's 32nd byte; its mask drops bit 255, the sign of x.
    return {LoadLittleEndian64(bytes) & kMask51, (LoadLittleEndian64(bytes + 6) >> 3) & kMask51,
            (LoadLittleEndian64(bytes + 12) >> 6) & kMask51,
            (LoadLittleEndian64(bytes + 19) >> 1) & kMask51,
            (LoadLittleEndian64(bytes + 24) >> 12) & kMask51};
}

}  // namespace pembake
