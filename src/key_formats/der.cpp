/*
 * Decides whether a file is DER from its first byte, its control bytes and its size, then turns
 * what ReadDerStructure finds into a key or a refusal. A file that passes those tests is never
 * handed back as NotThisFormat.
 */
#include "key_formats/der.h"

#include <algorithm>
#include <cstddef>

#include "der_structure.h"

namespace pembake {
namespace {

// The sizes of a raw key file, which the raw reader reads whatever its first
// byte; no Ed25519 DER has them.
constexpr std::size_t kRawKeySizes[] = {32, 64};

// Bytes from 0x80 up do not count, as UTF-8 text holds them too.
bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
}

}  // namespace

KeyReading ReadDerKey(std::string_view bytes, const std::string& path) {
    // The first byte 0x30 is also the digit '0', so a text file can begin with it; the control
    // byte tells them apart.
    if (!MayBeDer(bytes) || std::none_of(bytes.begin(), bytes.end(), IsControlByte) ||
        std::find(std::begin(kRawKeySizes), std::end(kRawKeySizes), bytes.size()) !=
            std::end(kRawKeySizes))
        return NotThisFormat{};
    const DerReading reading = ReadDerStructure(bytes);
    switch (reading.content) {
        case DerContent::kEd25519PublicKey:
            return reading.key;
        case DerContent::kPrivateKey:
            return Refusal(path,
                           "DER private key, not a public key; get the public key with: "
                           "openssl pkey -inform DER -in " +
                               path + " -pubout -out public.pem");
        case DerContent::kOtherKey:
            return Refusal(path, "Ed25519 public key pattern not found in DER");
        case DerContent::kMalformed:
            break;
    }
    return Refusal(path, "malformed DER (" + reading.problem + ")");
}

// The empty test must come first, as front() needs a byte.
bool MayBeDer(std::string_view bytes) { return !bytes.empty() && bytes.front() == '\x30'; }

}  // namespace pembake
