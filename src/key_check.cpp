#include "key_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pembake {
namespace {

// The sums of 64 x 64-bit products that field multiplication needs, up to
// 2^115: the compiler's 128-bit type where it has one, else three words of
// plain 64-bit arithmetic, which every compiler has (MSVC lacks the type).
#if defined(__SIZEOF_INT128__) && !defined(PEMBAKE_PORTABLE_MULTIPLY)
__extension__ typedef unsigned __int128 Wide;

inline Wide Product(std::uint64_t a, std::uint64_t b) { return static_cast<Wide>(a) * b; }
inline std::uint64_t Low(Wide w) { return static_cast<std::uint64_t>(w); }
inline std::uint64_t Shift51(Wide w) { return static_cast<std::uint64_t>(w >> 51); }
#else
// low + middle 2^27 + high 2^54. Factors split at bit 27 give partial
// products small enough to add up without a carry: of the two factors one is
// below 2^55 and the other below 19 * 2^54, and a sum has at most five
// products and one carry, so every word stays below 2^62. Carries move once,
// in Shift51.
struct Wide {
    std::uint64_t low;
    std::uint64_t middle;
    std::uint64_t high;
};

constexpr std::uint64_t kMask27 = (std::uint64_t{1} << 27) - 1;

inline Wide Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & kMask27, a1 = a >> 27, b0 = b & kMask27, b1 = b >> 27;
    return {a0 * b0, a0 * b1 + a1 * b0, a1 * b1};
}
inline Wide operator+(Wide a, Wide b) {
    return {a.low + b.low, a.middle + b.middle, a.high + b.high};
}
inline Wide operator+(Wide a, std::uint64_t b) {
    return {a.low + (b & kMask27), a.middle + (b >> 27), a.high};
}
// The value mod 2^64: the words' wrapping sum.
inline std::uint64_t Low(Wide w) { return w.low + (w.middle << 27) + (w.high << 54); }
inline std::uint64_t Shift51(Wide w) {
    const std::uint64_t below54 = w.low + ((w.middle & kMask27) << 27);
    return (below54 >> 51) + (((w.middle >> 27) + w.high) << 3);
}
#endif

// An element of the field mod p = 2^255 - 19 as five 51-bit limbs, little
// endian. Limbs may exceed 51 bits between operations: Mul and Sq take limbs
// below 2^54 and give limbs below 2^51 + 2^13; Sub takes a subtrahend with
// limbs no larger than 4p's (2^53 - 76, then 2^53 - 4).
using Fe = std::array<std::uint64_t, 5>;

constexpr std::uint64_t kMask51 = (std::uint64_t{1} << 51) - 1;
constexpr Fe kOne = {1, 0, 0, 0, 0};
// d = -121665/121666, the curve's constant.
constexpr Fe kD = {0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb,
                   0x52036cee2b6ff};
constexpr Fe kTwoD = {0x69b9426b2f159, 0x35050762add7a, 0x3cf44c0038052, 0x6738cc7407977,
                      0x2406d9dc56dff};
// 2^((p - 1)/4), a square root of -1.
constexpr Fe kSqrtMinusOne = {0x61b274a0ea0b0, 0xd5a5fc8f189d, 0x7ef5e9cbd0c60, 0x78595a6804c9e,
                              0x2b8324804fc1d};

inline Fe Add(const Fe& a, const Fe& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3], a[4] + b[4]};
}

// a + 4p - b, so that no limb goes below zero.
inline Fe Sub(const Fe& a, const Fe& b) {
    constexpr std::uint64_t kFourP0 = 4 * ((std::uint64_t{1} << 51) - 19);
    constexpr std::uint64_t kFourP = 4 * kMask51;
    return {a[0] + kFourP0 - b[0], a[1] + kFourP - b[1], a[2] + kFourP - b[2], a[3] + kFourP - b[3],
            a[4] + kFourP - b[4]};
}

inline Fe Neg(const Fe& a) { return Sub(Fe{}, a); }

// Carries the column sums of a product down to limbs of about 51 bits;
// 2^255 = 19 mod p folds the top carry back into the lowest limb.
inline Fe Carry(Wide r0, Wide r1, Wide r2, Wide r3, Wide r4) {
    r1 = r1 + Shift51(r0);
    r2 = r2 + Shift51(r1);
    r3 = r3 + Shift51(r2);
    r4 = r4 + Shift51(r3);
    std::uint64_t l0 = (Low(r0) & kMask51) + 19 * Shift51(r4);
    const std::uint64_t l1 = (Low(r1) & kMask51) + (l0 >> 51);
    l0 &= kMask51;
    return {l0, l1, Low(r2) & kMask51, Low(r3) & kMask51, Low(r4) & kMask51};
}

inline Fe Mul(const Fe& a, const Fe& b) {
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
inline Fe Sq(const Fe& a) {
    const std::uint64_t a0x2 = 2 * a[0], a1x2 = 2 * a[1], a2x2 = 2 * a[2], a3x2 = 2 * a[3];
    const std::uint64_t a3x19 = 19 * a[3], a4x19 = 19 * a[4];
    return Carry(Product(a[0], a[0]) + Product(a1x2, a4x19) + Product(a2x2, a3x19),
                 Product(a0x2, a[1]) + Product(a2x2, a4x19) + Product(a[3], a3x19),
                 Product(a0x2, a[2]) + Product(a[1], a[1]) + Product(a3x2, a4x19),
                 Product(a0x2, a[3]) + Product(a1x2, a[2]) + Product(a[4], a4x19),
                 Product(a0x2, a[4]) + Product(a1x2, a[3]) + Product(a[2], a[2]));
}

inline Fe SqTimes(Fe a, int times) {
    for (int i = 0; i < times; ++i) a = Sq(a);
    return a;
}

// The unique representative below p.
Fe Canonical(Fe a) {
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
    for (std::size_t i = 1; i < 5; ++i) q = (a[i] + q) >> 51;
    a[0] += 19 * q;
    for (std::size_t i = 0; i < 4; ++i) {
        a[i + 1] += a[i] >> 51;
        a[i] &= kMask51;
    }
    a[4] &= kMask51;
    return a;
}

bool IsZero(const Fe& a) { return Canonical(a) == Fe{}; }
bool Equal(const Fe& a, const Fe& b) { return Canonical(a) == Canonical(b); }
bool IsNegative(const Fe& a) { return (Canonical(a)[0] & 1) != 0; }

// z^((p - 5)/8) = z^(2^252 - 3), the exponent of the square root.
Fe PowP58(const Fe& z) {
    const Fe z2 = Sq(z);
    const Fe z9 = Mul(SqTimes(z2, 2), z);
    const Fe z11 = Mul(z9, z2);
    const Fe z2e5 = Mul(Sq(z11), z9);  // z^(2^5 - 1), and so on below
    const Fe z2e10 = Mul(SqTimes(z2e5, 5), z2e5);
    const Fe z2e20 = Mul(SqTimes(z2e10, 10), z2e10);
    const Fe z2e40 = Mul(SqTimes(z2e20, 20), z2e20);
    const Fe z2e50 = Mul(SqTimes(z2e40, 10), z2e10);
    const Fe z2e100 = Mul(SqTimes(z2e50, 50), z2e50);
    const Fe z2e200 = Mul(SqTimes(z2e100, 100), z2e100);
    const Fe z2e250 = Mul(SqTimes(z2e200, 50), z2e50);
    return Mul(SqTimes(z2e250, 2), z);
}

// A point as (X : Y : Z), x = X/Z, y = Y/Z; Extended adds T = XY/Z, which
// addition needs and doubling does not.
struct Projective {
    Fe x;
    Fe y;
    Fe z;
};
struct Extended : Projective {
    Fe t;
};
// A sum or double before its last multiplications: X = EF, Y = GH, Z = FG,
// T = EH. Stopping at Projective saves a multiplication before a doubling.
struct Completed {
    Fe e;
    Fe f;
    Fe g;
    Fe h;
};
// The second operand of an addition, in the form that the formula reads.
struct Cached {
    Fe yPlusX;
    Fe yMinusX;
    Fe twoZ;
    Fe twoDT;
};

Projective ToProjective(const Completed& c) {
    return {Mul(c.e, c.f), Mul(c.g, c.h), Mul(c.f, c.g)};
}
Extended ToExtended(const Completed& c) { return {ToProjective(c), Mul(c.e, c.h)}; }
Cached ToCached(const Extended& p) {
    return {Add(p.y, p.x), Sub(p.y, p.x), Add(p.z, p.z), Mul(p.t, kTwoD)};
}
// -(x, y) = (-x, y).
Cached Negated(const Cached& q) { return {q.yMinusX, q.yPlusX, q.twoZ, Neg(q.twoDT)}; }

// Hisil, Wong, Carter and Dawson's formulas for a = -1 (2008). Both are
// complete on this curve, as d is not a square: no input needs a case of its own.
Completed Double(const Projective& p) {
    const Fe a = Sq(p.x);
    const Fe b = Sq(p.y);
    const Fe zz = Sq(p.z);
    const Fe aPlusB = Add(a, b);
    return {Sub(Sq(Add(p.x, p.y)), aPlusB), Sub(b, Add(a, Add(zz, zz))), Sub(b, a), Neg(aPlusB)};
}

Completed Add(const Extended& p, const Cached& q) {
    const Fe a = Mul(Sub(p.y, p.x), q.yMinusX);
    const Fe b = Mul(Add(p.y, p.x), q.yPlusX);
    const Fe c = Mul(p.t, q.twoDT);
    const Fe d = Mul(p.z, q.twoZ);
    return {Sub(b, a), Sub(d, c), Add(d, c), Add(b, a)};
}

bool IsIdentity(const Projective& p) { return IsZero(p.x) && Equal(p.y, p.z); }

constexpr Ed25519PublicKey kP = {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
constexpr Ed25519PublicKey kPMinusOne = {
    0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
constexpr Ed25519PublicKey kOneBytes = {1};

// y < p, and no sign bit on x = 0, which y = 1 and y = p - 1 alone have.
bool IsCanonical(const Ed25519PublicKey& key) {
    Ed25519PublicKey y = key;
    y[31] &= 0x7f;
    const bool signSet = y[31] != key[31];
    if (signSet && (y == kOneBytes || y == kPMinusOne)) return false;
    for (std::size_t i = y.size(); i-- > 0;) {
        if (y[i] != kP[i]) return y[i] < kP[i];
    }
    return false;
}

std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return word;
}

// y is the low 255 bits; limb i holds bits 51i to 51i + 50.
Fe LowBitsAsField(const Ed25519PublicKey& key) {
    const std::uint8_t* bytes = key.data();
    return {LoadLittleEndian64(bytes) & kMask51, (LoadLittleEndian64(bytes + 6) >> 3) & kMask51,
            (LoadLittleEndian64(bytes + 12) >> 6) & kMask51,
            (LoadLittleEndian64(bytes + 19) >> 1) & kMask51,
            (LoadLittleEndian64(bytes + 24) >> 12) & kMask51};
}

// The point of a canonical encoding, if x^2 = (y^2 - 1)/(d y^2 + 1) has a
// root: x = u v^3 (u v^7)^((p-5)/8), times sqrt(-1) if that squares to -u/v.
// The denominator is never zero, as -1/d is not a square.
std::optional<Extended> Decode(const Ed25519PublicKey& key) {
    const Fe y = LowBitsAsField(key);
    const Fe yy = Sq(y);
    const Fe u = Sub(yy, kOne);
    const Fe v = Add(Mul(yy, kD), kOne);
    const Fe v3 = Mul(Sq(v), v);
    Fe x = Mul(Mul(u, v3), PowP58(Mul(u, Mul(Sq(v3), v))));
    const Fe vxx = Mul(v, Sq(x));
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
        positive[i] = ToCached(ToExtended(Add(twoP, positive[i - 1])));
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
                Add(ToExtended(doubled),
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

struct PublishedTestKey {
    const char* hex;
    const char* name;
};
constexpr PublishedTestKey kPublishedTestKeys[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "RFC 8032 TEST 1"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "RFC 8032 TEST 2"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "RFC 8032 TEST 3"},
    {"278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e", "RFC 8032 TEST 1024"},
    {"ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf", "RFC 8032 TEST SHA(abc)"},
    {"19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1", "RFC 8410 example"},
    {"3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29", "all-zero seed"},
};

const char* FaultMessage(PointFault fault) {
    switch (fault) {
        case PointFault::kNone:
            return nullptr;
        case PointFault::kNonCanonical:
            return "not a valid Ed25519 public key (non-canonical encoding)";
        case PointFault::kNotOnCurve:
            return "not a valid Ed25519 public key (not a point on the curve)";
        case PointFault::kSmallOrder:
            return "weak Ed25519 public key (a point of small order), under which signatures can "
                   "be forged";
        case PointFault::kNotInSubgroup:
            return "not a valid Ed25519 public key (not in the prime-order subgroup)";
    }
    return nullptr;
}

}  // namespace

PointFault FindPointFault(const Ed25519PublicKey& key) {
    if (!IsCanonical(key)) return PointFault::kNonCanonical;
    const std::optional<Extended> point = Decode(key);
    if (!point) return PointFault::kNotOnCurve;
    if (IsTimesEightIdentity(*point)) return PointFault::kSmallOrder;
    if (!IsTimesLIdentity(*point)) return PointFault::kNotInSubgroup;
    return PointFault::kNone;
}

void CheckPublicKey(const Ed25519PublicKey& key, const std::string& path, bool allowTestKeys) {
    if (const char* message = FaultMessage(FindPointFault(key)))
        throw std::runtime_error(path + ": " + message);
    if (allowTestKeys) return;
    const std::string hex = ToHex(key);
    for (const PublishedTestKey& testKey : kPublishedTestKeys) {
        if (hex == testKey.hex) {
            throw std::runtime_error(path + ": published test key (" + testKey.name +
                                     "): anyone can sign with it (--allow-test-keys accepts it "
                                     "in a test build)");
        }
    }
}

}  // namespace pembake
