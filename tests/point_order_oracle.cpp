#include "point_order_oracle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "field_arithmetic.h"

namespace pembake::test {
namespace {

// A point as (X : Y : Z), x = X/Z, y = Y/Z; Extended adds T = XY/Z, which
// addition needs and doubling does not.
struct Projective {
    FieldElement x;
    FieldElement y;
    FieldElement z;
};
struct Extended : Projective {
    FieldElement t;
};
// A sum or double before its last multiplications: X = EF, Y = GH, Z = FG,
// T = EH. Stopping at Projective saves a multiplication before a doubling.
struct Completed {
    FieldElement e;
    FieldElement f;
    FieldElement g;
    FieldElement h;
};
// The second operand of an addition, in the form that the formula reads.
struct Cached {
    FieldElement yPlusX;
    FieldElement yMinusX;
    FieldElement twoZ;
    FieldElement twoDT;
};

Projective ToProjective(const Completed& c) {
    return {Mul(c.e, c.f), Mul(c.g, c.h), Mul(c.f, c.g)};
}
Extended ToExtended(const Completed& c) { return {ToProjective(c), Mul(c.e, c.h)}; }
Cached ToCached(const Extended& p) {
    return {Add(p.y, p.x), Sub(p.y, p.x), Add(p.z, p.z), Mul(p.t, Add(kD, kD))};
}
// -(x, y) = (-x, y).
Cached Negated(const Cached& q) { return {q.yMinusX, q.yPlusX, q.twoZ, Neg(q.twoDT)}; }

// Hisil, Wong, Carter and Dawson's formulas for a = -1 (2008). Both are
// complete on this curve, as d is not a square: no input needs a case of its own.
Completed Double(const Projective& p) {
    const FieldElement a = Sq(p.x);
    const FieldElement b = Sq(p.y);
    const FieldElement zz = Sq(p.z);
    const FieldElement aPlusB = Add(a, b);
    return {Sub(Sq(Add(p.x, p.y)), aPlusB), Sub(b, Add(a, Add(zz, zz))), Sub(b, a), Neg(aPlusB)};
}

Completed AddPoints(const Extended& p, const Cached& q) {
    const FieldElement a = Mul(Sub(p.y, p.x), q.yMinusX);
    const FieldElement b = Mul(Add(p.y, p.x), q.yPlusX);
    const FieldElement c = Mul(p.t, q.twoDT);
    const FieldElement d = Mul(p.z, q.twoZ);
    return {Sub(b, a), Sub(d, c), Add(d, c), Add(b, a)};
}

bool IsIdentity(const Projective& p) { return IsZero(p.x) && Equal(p.y, p.z); }

// The point of a canonical encoding, if x^2 = (y^2 - 1)/(d y^2 + 1) has a
// root: x = u v^3 (u v^7)^((p-5)/8), times sqrt(-1) if that squares to -u/v.
// The denominator is never zero, as -1/d is not a square.
std::optional<Extended> Decode(const Ed25519PublicKey& key) {
    const FieldElement y = LowBitsAsField(key);
    const FieldElement yy = Sq(y);
    const FieldElement u = Sub(yy, kOne);
    const FieldElement v = Add(Mul(yy, kD), kOne);
    const FieldElement v3 = Mul(Sq(v), v);
    FieldElement x = Mul(Mul(u, v3), PowP58(Mul(u, Mul(Sq(v3), v))));
    const FieldElement vxx = Mul(v, Sq(x));
    if (!Equal(vxx, u)) {
        if (!IsZero(Add(vxx, u))) return std::nullopt;
        x = Mul(x, kSqrtMinusOne);
    }
    // Mul's output is a valid subtrahend, and Neg's a valid input to Mul.
    if (IsNegative(x) != ((key[31] >> 7) != 0)) x = Neg(x);
    return Extended{{x, y, kOne}, Mul(x, y)};
}

// L = 2^252 + 27742317777372353535851937790883648493, the subgroup's order.
// Its signed digits, each 0 or odd and below 2^(kWindow - 1) in size, with
// at least kWindow - 1 zeros after each nonzero one: 26 additions, and 3 for
// the table of odd multiples, instead of the 72 that its binary digits take.
constexpr int kWindow = 4;
constexpr std::size_t kLDigitCount = 253;
struct SignedDigits {
    std::array<std::int8_t, kLDigitCount> digit;
    bool complete;  // whether the digits add up to all of L
};

constexpr SignedDigits SignedDigitsOfL() {
    std::array<std::uint64_t, 4> k = {0x5812631a5cf5d3ed, 0x14def9dea2f79cd6, 0,
                                      0x1000000000000000};
    SignedDigits out{};
    for (std::size_t i = 0; i < kLDigitCount; ++i) {
        if ((k[0] & 1) != 0) {
            constexpr std::uint64_t kModulus = std::uint64_t{1} << kWindow;
            const std::uint64_t low = k[0] & (kModulus - 1);
            if (low < kModulus / 2) {
                out.digit[i] = static_cast<std::int8_t>(low);
                k[0] -= low;
            } else {
                // A negative digit: adding its size clears the low bits and may carry.
                out.digit[i] =
                    static_cast<std::int8_t>(static_cast<int>(low) - static_cast<int>(kModulus));
                std::uint64_t carry = kModulus - low;
                for (std::size_t w = 0; w < k.size() && carry != 0; ++w) {
                    k[w] += carry;
                    carry = k[w] < carry ? 1 : 0;
                }
            }
        }
        for (std::size_t w = 0; w + 1 < k.size(); ++w) k[w] = (k[w] >> 1) | (k[w + 1] << 63);
        k[3] >>= 1;
    }
    out.complete = (k[0] | k[1] | k[2] | k[3]) == 0;
    return out;
}

constexpr SignedDigits kLDigits = SignedDigitsOfL();
static_assert(kLDigits.complete, "L's signed digits must fit in kLDigitCount");
static_assert(kLDigits.digit[kLDigitCount - 1] == 1, "the walk below starts from P itself");

bool IsTimesLIdentity(const Extended& p) {
    // P, 3P, 5P, 7P and their negatives.
    constexpr std::size_t kOddMultiples = std::size_t{1} << (kWindow - 2);
    std::array<Cached, kOddMultiples> positive{};
    std::array<Cached, kOddMultiples> negative{};
    positive[0] = ToCached(p);
    const Extended twoP = ToExtended(Double(p));
    for (std::size_t i = 1; i < kOddMultiples; ++i) {
        positive[i] = ToCached(ToExtended(AddPoints(twoP, positive[i - 1])));
    }
    for (std::size_t i = 0; i < kOddMultiples; ++i) negative[i] = Negated(positive[i]);

    Projective sum = p;
    for (std::size_t i = kLDigitCount - 1; i-- > 0;) {
        const Completed doubled = Double(sum);
        const int digit = kLDigits.digit[i];
        if (digit == 0) {
            sum = ToProjective(doubled);
        } else {
            const auto& table = digit > 0 ? positive : negative;
            sum = ToProjective(
                AddPoints(ToExtended(doubled),
                          table[static_cast<std::size_t>((digit > 0 ? digit : -digit) / 2)]));
        }
    }
    return IsIdentity(sum);
}

bool IsTimesEightIdentity(const Extended& p) {
    Projective q = p;
    for (int i = 0; i < 3; ++i) q = ToProjective(Double(q));
    return IsIdentity(q);
}

}  // namespace

// y >= p shows as a y that reducing changes; x = 0 with the sign bit once
// the point is decoded.
PointFault PointOrderFault(const Ed25519PublicKey& key) {
    const FieldElement y = LowBitsAsField(key);
    if (Canonical(y) != y) return PointFault::kNonCanonical;
    const std::optional<Extended> point = Decode(key);
    if (!point) return PointFault::kNotOnCurve;
    if (IsZero(point->x) && (key[31] >> 7) != 0) return PointFault::kNonCanonical;
    if (IsTimesEightIdentity(*point)) return PointFault::kSmallOrder;
    if (!IsTimesLIdentity(*point)) return PointFault::kNotInSubgroup;
    return PointFault::kNone;
}

}  // namespace pembake::test
