#include "key_formats/tor.h"

#include <algorithm>
#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kHeaderSize = 32;
constexpr std::string_view kPublicHeader = "== ed25519v1-public: type0 ==\0\0\0"sv;
// The master identity key's and the signing key's secret files, type0 and type4.
constexpr std::string_view kSecretTag = "== ed25519v1-secret: type";
constexpr std::size_t kPublicSize = kHeaderSize + Ed25519PublicKey().size();

// tor's header: "== ", a tag, " ==", then NULs to 32 bytes.
bool IsTorHeader(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || !StartsWith(bytes, "== ")) return false;
    const std::string_view header = bytes.substr(0, kHeaderSize);
    const std::size_t end = header.find('\0');
    if (end == std::string_view::npos || end < 6 || header.substr(end - 3, 3) != " ==")
        return false;
    return std::all_of(header.begin() + static_cast<std::ptrdiff_t>(end), header.end(),
                       [](char c) { return c == '\0'; });
}

}  // namespace

KeyReading ReadTorKey(std::string_view bytes, const std::string& path) {
    if (!IsTorHeader(bytes)) return NotThisFormat{};
    // A secret key file is refused whatever its size, so that no part of it
    // is ever taken for a key.
    if (StartsWith(bytes, kSecretTag))
        return Refusal(path, "Tor secret key, not a public key; use the public key file beside it");
    if (!StartsWith(bytes, kPublicHeader)) {
        const std::string_view header = bytes.substr(0, kHeaderSize);
        // The header shown on one line, whatever bytes it holds.
        return Refusal(path, "malformed Tor key file (header \"" +
                                 Printable(header.substr(0, header.find('\0'))) + "\")");
    }
    if (bytes.size() != kPublicSize) return Refusal(path, "malformed Tor public key file");
    return KeyAtEnd(bytes);
}

}  // namespace pembake
