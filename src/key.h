#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// What a key reader makes of a file's bytes: not its format, the file's key,
// or the file refused, with the complete message.
struct NotThisFormat {};
struct Refused {
    std::string message;
};
using KeyReading = std::variant<NotThisFormat, Ed25519PublicKey, Refused>;

// Every key format's reader has this shape; path is for the messages only.
using KeyReader = KeyReading(std::string_view bytes, const std::string& path);

// A key file's refusal: its path, ": " and what is wrong.
Refused Refusal(const std::string& path, const std::string& what);

}  // namespace pembake
