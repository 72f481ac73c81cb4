#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// SHA-256 (FIPS 180-4), for the keys' fingerprints.
namespace pembake {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::string_view message);

}  // namespace pembake
