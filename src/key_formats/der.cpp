#include "key_formats/der.h"

#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

// A DER SubjectPublicKeyInfo for Ed25519 is these 12 bytes and the key; a DER
// PKCS#8 private key is the other 16 bytes and the 32-byte seed.
constexpr std::string_view kDerPublicKeyPrefix =
    "\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00"sv;
constexpr std::string_view kDerPrivateKeyPrefix =
    "\x30\x2E\x02\x01\x00\x30\x05\x06\x03\x2B\x65\x70\x04\x22\x04\x20"sv;
constexpr std::size_t kDerPublicKeySize = kDerPublicKeyPrefix.size() + 32;
constexpr std::size_t kDerPrivateKeySize = kDerPrivateKeyPrefix.size() + 32;

}  // namespace

KeyReading ReadDerKey(std::string_view bytes, const std::string& path) {
    if (bytes.size() == kDerPublicKeySize && StartsWith(bytes, kDerPublicKeyPrefix))
        return KeyAtEnd(bytes);
    if (bytes.size() == kDerPrivateKeySize && StartsWith(bytes, kDerPrivateKeyPrefix)) {
        return Refusal(path,
                       "DER private key, not a public key; get the public key with: "
                       "openssl pkey -inform DER -in " +
                           path + " -pubout -out public.pem");
    }
    return NotThisFormat{};
}

bool MayBeDer(std::string_view bytes) {
    return bytes.size() <= kDerPrivateKeySize && !bytes.empty() && bytes.front() == '\x30';
}

}  // namespace pembake
