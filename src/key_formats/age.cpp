#include "key_formats/age.h"

#include <algorithm>
#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kRecipientPrefix = "age1";
constexpr std::string_view kIdentityPrefix = "AGE-SECRET-KEY-1";
// "age1" and the Bech32 of 32 bytes; a plugin's recipient is longer. No raw
// Base64 key is as long.
constexpr std::size_t kRecipientSize = 62;

bool IsLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsUpperAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A word of Bech32's characters, lowercase in a recipient and uppercase in an
// identity, after its prefix.
bool IsAgeKey(std::string_view word) {
    if (StartsWith(word, kRecipientPrefix) && word.size() >= kRecipientSize)
        return std::all_of(word.begin(), word.end(), IsLowerAlnum);
    if (StartsWith(word, kIdentityPrefix) && word.size() > kIdentityPrefix.size())
        return std::all_of(word.begin() + kIdentityPrefix.size(), word.end(), IsUpperAlnum);
    return false;
}

}  // namespace

KeyReading ReadAgeKey(std::string_view bytes, const std::string& path) {
    // age-keygen writes "# created:" and "# public key:" lines before the identity.
    std::string_view text = TrimLeft(WithoutByteOrderMark(bytes));
    while (StartsWith(text, "#")) {
        const std::size_t newline = text.find('\n');
        text =
            TrimLeft(newline == std::string_view::npos ? std::string_view() : text.substr(newline));
    }
    const auto word = SoleWord(text.substr(0, text.find('\n')));
    if (!word || !IsAgeKey(*word)) return NotThisFormat{};
    return Refusal(path, "age key (X25519), not an Ed25519 key");
}

}  // namespace pembake
