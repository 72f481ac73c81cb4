#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The types that every key reader shares, and the few helpers that cannot
// fail.
namespace pembake {

// The decoded body of one PEM file, or a file's bytes as DER.
using DerBytes = std::vector<std::uint8_t>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// 64 lowercase hex digits, high nibble first.
std::string ToHex(const Ed25519PublicKey& key);

// The key in the last 32 bytes of blob, which holds at least that many.
Ed25519PublicKey KeyAtEnd(std::string_view blob);

// A file's key, with what its own tool names it by.
struct FoundKey {
    FoundKey(const Ed25519PublicKey& key, std::string keyId = {}, std::string_view format = {})
        : key(key), keyId(std::move(keyId)), format(format) {}
    Ed25519PublicKey key;
    // The key id as the signing tool prints it, in printable ASCII; empty
    // for a format without one.
    std::string keyId;
    // Which of its formats a reader that reads several found; empty for the
    // reader's own name.
    std::string_view format;
};

// What a key reader makes of a file's bytes: not its format, the file's key,
// or the file refused, with the complete message.
struct NotThisFormat {};
struct Refused {
    std::string message;
};
using KeyReading = std::variant<NotThisFormat, FoundKey, Refused>;

// The key id as it may stand in a header's comment and a listing's line:
// printable ASCII as it is, a backslash doubled and any other byte as \xNN.
std::string ShownKeyId(std::string_view id);

// Every key format's reader has this shape; path is for the messages only.
using KeyReader = KeyReading(std::string_view bytes, const std::string& path);

// A key file's refusal: its path, ": " and what is wrong.
Refused Refusal(const std::string& path, const std::string& what);

}  // namespace pembake
