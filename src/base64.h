#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "key.h"

// The two Base64 decoders: the lenient one that PEM bodies have always been
// read with, and the strict one that every other format is read with.
namespace pembake {

// Lenient standard Base64: skips characters outside the alphabet and stops at '='.
DerBytes DecodeBase64(std::string_view body);

enum class Base64Alphabet { kStandard, kUrlSafe };
enum class Base64Padding { kRequired, kOptional };

// Strict Base64: every character in the alphabet, '=' padding only at the end
// and only as much as the length needs, and no stray bits in the last
// character. Nothing when the text breaks a rule.
std::optional<std::string> DecodeStrictBase64(std::string_view text, Base64Alphabet alphabet,
                                              Base64Padding padding);

// A token in either alphabet, padded or not.
std::optional<std::string> DecodeBase64Token(std::string_view token);

}  // namespace pembake
