/*
 * Reads and builds the binary form of an ssh-ed25519 public key. BlobKeyType extracts the leading
 * type name of a blob, ReadEd25519Blob accepts just the exact layout that Ed25519Blob writes, and
 * OtherKeyType words the refusal for other types.
 */
#include "ssh_blob.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the zero bytes, which would end a plain C string: 4 + 11 + 4 = 19 bytes.
constexpr std::string_view kEd25519BlobPrefix = "\x00\x00\x00\x0bssh-ed25519\x00\x00\x00\x20"sv;
constexpr std::size_t kMaxTypeSize = 64;

bool IsTypeName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxTypeSize &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '@' ||
                      c == '.';
           });
}

}  // namespace

std::string_view BlobKeyType(std::string_view blob) {
    if (blob.size() < 4) return {};
    std::size_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<std::uint8_t>(blob[i]);
    // Subtracting from the blob's size, at least 4 here, cannot wrap, whereas size + 4 could with
    // a 32-bit size_t.
    if (size > blob.size() - 4) return {};
    // A view into blob, valid only as long as its bytes.
    const std::string_view name = blob.substr(4, size);
    return IsTypeName(name) ? name : std::string_view();
}

KeyReading ReadEd25519Blob(std::string_view blob, const std::string& path) {
    if (blob.size() != kEd25519BlobPrefix.size() + Ed25519PublicKey().size() ||
        !StartsWith(blob, kEd25519BlobPrefix)) {
        return Refusal(path, "malformed ssh-ed25519 key");
    }
    return KeyAtEnd(blob);
}

std::string Ed25519Blob(const Ed25519PublicKey& key) {
    return std::string(kEd25519BlobPrefix) + std::string(key.begin(), key.end());
}

Refused OtherKeyType(std::string_view type, const std::string& path) {
    return Refusal(path, "OpenSSH key of type " + std::string(type) + ", not ssh-ed25519");
}

}  // namespace pembake
