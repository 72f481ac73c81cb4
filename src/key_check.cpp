#include "key_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "field_arithmetic.h"

namespace pembake {
namespace {

constexpr Ed25519PublicKey kP = {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
constexpr Ed25519PublicKey kPMinusOne = {
    0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
constexpr Ed25519PublicKey kOneBytes = {1};
// y8 and p - y8, the y of the four points of order 8.
constexpr Ed25519PublicKey kY8 = {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
                                  0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
                                  0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05};
constexpr Ed25519PublicKey kPMinusY8 = {
    0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
    0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a};

// The encoding's y, the top bit (x's sign) cleared.
Ed25519PublicKey YBytes(const Ed25519PublicKey& key) {
    Ed25519PublicKey y = key;
    y[31] &= 0x7f;
    return y;
}

// y < p, and no sign bit on x = 0, which y = 1 and y = p - 1 alone have.
bool IsCanonical(const Ed25519PublicKey& key) {
    const Ed25519PublicKey y = YBytes(key);
    if (y[31] != key[31] && (y == kOneBytes || y == kPMinusOne)) return false;
    for (std::size_t i = y.size(); i-- > 0;) {
        if (y[i] != kP[i]) return y[i] < kP[i];
    }
    return false;
}

// The eight points of small order have these five y values, and no other
// point has one of them.
bool HasSmallOrderY(const Ed25519PublicKey& key) {
    const Ed25519PublicKey y = YBytes(key);
    return y == Ed25519PublicKey{} || y == kOneBytes || y == kPMinusOne || y == kY8 ||
           y == kPMinusY8;
}

// A square root of z, if z is a square: c = z^((p+3)/8) when c^2 = z, c i
// when c^2 = -z. z = 0 needs no case, as no caller passes it.
std::optional<FieldElement> SquareRoot(const FieldElement& z) {
    const FieldElement c = Mul(z, PowP58(z));
    const FieldElement cc = Sq(c);
    if (Equal(cc, z)) return c;
    if (IsZero(Add(cc, z))) return Mul(c, kSqrtMinusOne);
    return std::nullopt;
}

// A = 486662, the Montgomery form's coefficient, and k, the one square root
// of A + 2 whose pairing below has i, not -i, on the subgroup.
constexpr FieldElement kAPlusTwo = {486664, 0, 0, 0, 0};
constexpr FieldElement kAMinusTwo = {486660, 0, 0, 0, 0};
constexpr FieldElement kTwo = {2, 0, 0, 0, 0};
constexpr FieldElement kK = {0x248ef9c884415, 0xe509526c7d34, 0x7d29bbd8d6847, 0x157e10fd3bd6b,
                             0x6be4f497f9a9c};
constexpr FieldElement kTwoMinusK = Sub(kTwo, kK);
constexpr FieldElement kSqrtMinusOneTimesAMinusTwo = Mul(kSqrtMinusOne, kAMinusTwo);

// For a point of 2E other than the small-order ones, with q^2 = y^2 - 1 and
// r^2 = d y^2 + 1: the reduced Tate pairing of a preimage of the point under
// the dual of the Montgomery curve's 2-isogeny with a point of order 4, a
// character of order 4 on 2E whose kernel is 8E, the prime-order subgroup.
// Cleared of denominators and fourth powers it is W^((p - 1)/4), which is i
// exactly on 8E; (p - 1)/4 = 2 (p - 5)/8 + 1 saves an exponentiation of its own.
bool IsInPrimeOrderSubgroup(const FieldElement& y, const FieldElement& q, const FieldElement& r) {
    const FieldElement kr = Mul(kK, r);
    const FieldElement f = Add(kTwo, kr);
    const FieldElement d = Sub(Add(kAPlusTwo, Add(kr, kr)), Mul(kAMinusTwo, y));
    const FieldElement h = Mul(d, f);
    const FieldElement g = Add(Mul(kSqrtMinusOneTimesAMinusTwo, q), Mul(kTwoMinusK, f));
    const FieldElement w = Mul(Sq(g), Mul(Sq(h), h));
    return Equal(Mul(w, Sq(PowP58(w))), kSqrtMinusOne);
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

// The point is on the curve when x^2 = (y^2 - 1)/(d y^2 + 1) is a square, so
// when both or neither of y^2 - 1 and d y^2 + 1 are (d y^2 + 1 is never 0);
// in 2E, the points twice another, when y^2 - 1 is. The y values of small
// order go first, since y^2 - 1 = 0 at two of them and the pairing's factors
// vanish at three.
PointFault FindPointFault(const Ed25519PublicKey& key) {
    if (!IsCanonical(key)) return PointFault::kNonCanonical;
    if (HasSmallOrderY(key)) return PointFault::kSmallOrder;
    const FieldElement y = LowBitsAsField(key);
    const FieldElement yy = Sq(y);
    const std::optional<FieldElement> q = SquareRoot(Sub(yy, kOne));
    const std::optional<FieldElement> r = SquareRoot(Add(Mul(yy, kD), kOne));
    if (q.has_value() != r.has_value()) return PointFault::kNotOnCurve;
    if (!q || !IsInPrimeOrderSubgroup(y, *q, *r)) return PointFault::kNotInSubgroup;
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
