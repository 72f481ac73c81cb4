#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A key file's refusal: its path, ": " and what is wrong.
std::runtime_error Refusal(const std::string& path, const std::string& what);

}  // namespace pembake
