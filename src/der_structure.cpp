/*
 * Finds an Ed25519 public key in DER by the shape of its elements, and tells other keys, private
 * keys and malformed data apart. TakeElement reads one element off the front of a view,
 * IsWellFormed applies it to every nested constructed element, and only then does Children split
 * contents into lists whose tags are matched against the known layouts. That order matters,
 * because Children drops errors. Elements are views into the caller's data, which must outlive
 * them.
 */
#include "der_structure.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace pembake {
namespace {

using namespace std::string_view_literals;

// Tags are compared as whole bytes, constructed bit included: a SEQUENCE is 0x30, its number 0x10
// with kConstructed set.
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kObjectIdentifier = 0x06;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kContextZero = 0xA0;  // [0], constructed
constexpr std::uint8_t kConstructed = 0x20;
// Five low bits all set mean that the tag number goes on in further bytes.
constexpr std::uint8_t kLongTag = 0x1F;
// The value of the id-Ed25519 OID, 1.3.101.112.
constexpr std::string_view kEd25519Oid = "\x2B\x65\x70"sv;
// Four length bytes reach past any file the intake reads.
constexpr std::size_t kMaxLengthBytes = 4;

struct Element {
    std::uint8_t tag;
    std::string_view content;
};

// The element at the start of der, which it takes off; nothing, with the
// problem set, when its tag or length breaks DER's rules or its content does
// not fit.
std::optional<Element> TakeElement(std::string_view& der, std::string& problem) {
    // The shortest element is a tag and a zero length, two bytes. Empty input ends here too, which
    // is how Children finds its end.
    if (der.size() < 2) {
        problem = "truncated element";
        return std::nullopt;
    }
    const auto tag = static_cast<std::uint8_t>(der[0]);
    const auto first = static_cast<std::uint8_t>(der[1]);
    if ((tag & kLongTag) == kLongTag) {
        problem = "multi-byte tag";
        return std::nullopt;
    }
    std::size_t length = first;
    std::size_t header = 2;
    if (first == 0x80) {
        problem = "indefinite length";
        return std::nullopt;
    }
    if (first > 0x80) {
        // The low 7 bits say how many length bytes follow. They are at least 1, since 0x80 has
        // returned above, so der[2] below exists. For 82 01 00 the count is 2, the length 256 and
        // the header 4 bytes.
        const std::size_t count = first & 0x7F;
        if (count > kMaxLengthBytes || der.size() < 2 + count) {
            problem = "length too long";
            return std::nullopt;
        }
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = length << 8 | static_cast<std::uint8_t>(der[2 + i]);
        header += count;
        // DER allows one spelling of each length: 81 7F is refused because 127 fits the
        // single-byte form, and 82 00 80 because of its leading zero.
        if (der[2] == '\0' || length < 0x80) {
            problem = "length not in its shortest form";
            return std::nullopt;
        }
    }
    // The header is known to fit by now, so the subtraction cannot wrap.
    if (length > der.size() - header) {
        problem = "length past the end of the data";
        return std::nullopt;
    }
    const Element element{tag, der.substr(header, length)};
    // der moves only on success; after a failure it still starts at the bad element.
    der.remove_prefix(header + length);
    return element;
}

// Whether every constructed element in der, to any depth, holds elements
// that fill it exactly.
bool IsWellFormed(std::string_view der, std::string& problem, int depth = 0) {
    constexpr int kMaxDepth = 64;
    // Bounds the recursion, which deeply nested input could otherwise drive until the stack runs
    // out.
    if (depth > kMaxDepth) {
        problem = "nested too deep";
        return false;
    }
    while (!der.empty()) {
        const auto element = TakeElement(der, problem);
        if (!element) return false;
        // Primitive contents are not looked into, so DER wrapped in an OCTET STRING or BIT STRING
        // goes unchecked here.
        if ((element->tag & kConstructed) && !IsWellFormed(element->content, problem, depth + 1))
            return false;
    }
    return true;
}

// The elements of a constructed element's content, which IsWellFormed has checked.
std::vector<Element> Children(std::string_view content) {
    std::vector<Element> children;
    // The loop ends at the first element that cannot be taken. After IsWellFormed that is the
    // empty rest; on unchecked content an error would silently shorten the list.
    std::string unused;
    while (const auto element = TakeElement(content, unused)) children.push_back(*element);
    return children;
}

bool HasTags(const std::vector<Element>& elements, std::size_t from,
             std::initializer_list<std::uint8_t> tags) {
    // Matches a run of tags and lets more elements follow; callers that need an exact count test
    // the size themselves.
    if (elements.size() < from + tags.size()) return false;
    for (const std::uint8_t tag : tags) {
        if (elements[from++].tag != tag) return false;
    }
    return true;
}

// A SubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING }.
bool IsPublicKeyInfo(const Element& element) {
    if (element.tag != kSequence) return false;
    const auto parts = Children(element.content);
    if (parts.size() != 2 || !HasTags(parts, 0, {kSequence, kBitString})) return false;
    const auto algorithm = Children(parts[0].content);
    // One or two parts: the OID, and parameters that some algorithms carry.
    return !algorithm.empty() && algorithm.size() <= 2 && algorithm[0].tag == kObjectIdentifier;
}

// Call only after IsPublicKeyInfo has accepted info, since the parts are indexed without a check.
DerReading ReadPublicKeyInfo(const Element& info) {
    const auto parts = Children(info.content);
    const auto algorithm = Children(parts[0].content);
    // The OID is compared before the parameters are counted, so an RSA key with its NULL parameter
    // is another key and not a malformed one.
    if (algorithm[0].content != kEd25519Oid) return {DerContent::kOtherKey, {}, {}};
    if (algorithm.size() != 1) return {DerContent::kMalformed, {}, "Ed25519 key with parameters"};
    const std::string_view bits = parts[1].content;
    DerReading reading{DerContent::kEd25519PublicKey, {}, {}};
    // A BIT STRING's first byte counts the unused bits of its last one. A whole 32-byte key
    // therefore has 33 content bytes, the first of them zero.
    if (bits.size() != 1 + reading.key.size() || bits[0] != '\0')
        return {DerContent::kMalformed, {}, "Ed25519 key that is not a BIT STRING of 32 bytes"};
    reading.key = KeyAtEnd(bits);
    return reading;
}

// The SubjectPublicKeyInfo of a certificate's tbsCertificate (an optional
// [0] version, then serial, signature, issuer, validity and subject) or of a
// request's certificationRequestInfo (version, subject, then the key and the
// [0] attributes).
std::optional<Element> SignedKeyInfo(const std::vector<Element>& signedData) {
    if (signedData.size() != 3 || !HasTags(signedData, 0, {kSequence, kSequence, kBitString}))
        return std::nullopt;
    const auto fields = Children(signedData[0].content);
    // A certificate without the [0] version begins with the same three tags (serial, signature,
    // issuer), so the field count is what marks a request.
    if (HasTags(fields, 0, {kInteger, kSequence, kSequence}) &&
        (fields.size() == 3 || (fields.size() == 4 && fields[3].tag == kContextZero)))
        return fields[2];
    const std::size_t serial = HasTags(fields, 0, {kContextZero}) ? 1 : 0;
    // The key is the sixth field from the serial on: index 5 without a version, 6 with one.
    // Extensions may follow it.
    if (HasTags(fields, serial, {kInteger, kSequence, kSequence, kSequence, kSequence, kSequence}))
        return fields[serial + 5];
    return std::nullopt;
}

// PKCS#8: SEQUENCE { INTEGER version, AlgorithmIdentifier, OCTET STRING, ... }.
bool IsPrivateKeyInfo(const std::vector<Element>& parts) {
    return HasTags(parts, 0, {kInteger, kSequence, kOctetString});
}

}  // namespace

DerReading ReadDerStructure(std::string_view der) {
    DerReading malformed{DerContent::kMalformed, {}, {}};
    std::string_view rest = der;
    const auto outer = TakeElement(rest, malformed.problem);
    if (!outer) return malformed;
    if (outer->tag != kSequence) return {DerContent::kMalformed, {}, "not a SEQUENCE"};
    // Bytes after the outer element are refused, so a key with anything appended does not pass.
    if (!rest.empty()) return {DerContent::kMalformed, {}, "data after the outer SEQUENCE"};
    if (!IsWellFormed(outer->content, malformed.problem)) return malformed;
    if (IsPublicKeyInfo(*outer)) return ReadPublicKeyInfo(*outer);
    const auto parts = Children(outer->content);
    if (IsPrivateKeyInfo(parts)) return {DerContent::kPrivateKey, {}, {}};
    const auto info = SignedKeyInfo(parts);
    if (info && IsPublicKeyInfo(*info)) return ReadPublicKeyInfo(*info);
    // Well-formed DER of none of these layouts also counts as another key, not as malformed.
    return {DerContent::kOtherKey, {}, {}};
}

DerReading ReadTrustedCertificate(std::string_view der) {
    DerReading malformed{DerContent::kMalformed, {}, {}};
    std::string_view rest = der;
    // Taken only to find where the certificate ends. With 530 bytes in all and 30 left over, the
    // certificate is the first 500, its header included.
    if (!TakeElement(rest, malformed.problem)) return malformed;
    const std::string_view certificate = der.substr(0, der.size() - rest.size());
    // The trust settings are required: with nothing after the certificate this fails as a
    // truncated element.
    const auto trust = TakeElement(rest, malformed.problem);
    if (!trust) return malformed;
    if (trust->tag != kSequence || !rest.empty())
        return {DerContent::kMalformed, {}, "trust settings that are not one SEQUENCE"};
    if (!IsWellFormed(trust->content, malformed.problem)) return malformed;
    // The certificate is passed on without the settings, which ReadDerStructure would refuse as
    // data after the outer SEQUENCE.
    return ReadDerStructure(certificate);
}

}  // namespace pembake
