#include "key_formats/raw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::size_t kKeySize = Ed25519PublicKey().size();

constexpr std::string_view kRawSecretKey =
    "raw key of 64 bytes: a libsodium secret key (seed and public key) or a signature, not a "
    "public key";

bool IsHexDigits(std::string_view token) {
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

Ed25519PublicKey KeyFromHex(std::string_view hex) {
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
    return key;
}

// A word on its own: a key, a refusal, or no raw key at all.
KeyReading ReadToken(std::string_view token, const std::string& path) {
    if (IsHexDigits(token) && token.size() == 2 * kKeySize) return KeyFromHex(token);
    if (IsHexDigits(token) && token.size() == 4 * kKeySize)
        return Refusal(path, std::string(kRawSecretKey));
    const auto decoded = DecodeBase64Token(token);
    if (decoded && decoded->size() == kKeySize) return KeyAtEnd(*decoded);
    if (decoded && decoded->size() == 2 * kKeySize)
        return Refusal(path, std::string(kRawSecretKey));
    return NotThisFormat{};
}

// Whether every word of text is a raw key, public or not; the words are taken
// one at a time, up to the first that is none.
bool AreAllKeyTokens(std::string_view text, const std::string& path) {
    while (const auto token = TakeWord(text)) {
        if (std::holds_alternative<NotThisFormat>(ReadToken(*token, path))) return false;
    }
    return true;
}

bool IsTextByte(char c) { return (c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n'; }

// The key's own bytes, as a libsodium program writes them with fwrite. Text
// of the same size, printable ASCII or printable UTF-8 ending in a line end,
// is no key: a random key looks like it with a chance far below one in a
// million million.
KeyReading ReadBinary(std::string_view bytes, const std::string& path) {
    if (std::all_of(bytes.begin(), bytes.end(), IsTextByte) || IsTextWithLineEnds(bytes))
        return NotThisFormat{};
    if (bytes.size() == kKeySize) return KeyAtEnd(bytes);
    if (bytes.size() == 2 * kKeySize) return Refusal(path, std::string(kRawSecretKey));
    return NotThisFormat{};
}

}  // namespace

KeyReading ReadRawKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    const std::vector<std::string_view> tokens = Words(text, 2);
    if (tokens.size() == 1) {
        const KeyReading reading = ReadToken(tokens.front(), path);
        if (!std::holds_alternative<NotThisFormat>(reading)) return reading;
    }
    if (tokens.size() > 1 && AreAllKeyTokens(text, path))
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return ReadBinary(bytes, path);
}

}  // namespace pembake
