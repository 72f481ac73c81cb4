#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict Base64, in the standard alphabet or the URL-safe one.
namespace pembake {

// Whether c is one of the standard alphabet's 64 digits.
bool IsBase64Digit(char c);

enum class Base64Alphabet { kStandard, kUrlSafe };
enum class Base64Padding { kRequired, kOptional };

// Strict Base64: every character in the alphabet, '=' padding only at the end
// and only as much as the length needs, and no stray bits in the last
// character. Nothing when the text breaks a rule.
std::optional<std::string> DecodeStrictBase64(std::string_view text, Base64Alphabet alphabet,
                                              Base64Padding padding);

// A token in either alphabet, padded or not.
std::optional<std::string> DecodeBase64Token(std::string_view token);

// The standard alphabet's Base64 of bytes, without '=' padding, as OpenSSH
// writes fingerprints.
std::string EncodeUnpaddedBase64(std::string_view bytes);

}  // namespace pembake
