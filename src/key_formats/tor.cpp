#include "key_formats/tor.h"

#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPublicHeader = "== ed25519v1-public: type0 ==\0\0\0"sv;
constexpr std::string_view kSecretHeader = "== ed25519v1-secret: type0 ==\0\0\0"sv;
constexpr std::size_t kPublicSize = kPublicHeader.size() + Ed25519PublicKey().size();

}  // namespace

KeyReading ReadTorKey(std::string_view bytes, const std::string& path) {
    // A secret key file is refused whatever its size, so that no part of it
    // is ever taken for a key.
    if (StartsWith(bytes, kSecretHeader))
        return Refusal(path, "Tor secret key, not a public key; use the public key file beside it");
    if (!StartsWith(bytes, kPublicHeader)) return NotThisFormat{};
    if (bytes.size() != kPublicSize) return Refusal(path, "malformed Tor public key file");
    return KeyAtEnd(bytes);
}

}  // namespace pembake
