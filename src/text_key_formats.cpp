#include "text_key_formats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kKeySize = 32;

// OpenSSH's public key blob: the length-prefixed name, then the length-prefixed key.
constexpr std::string_view kOpenSshType = "ssh-ed25519";
constexpr std::string_view kOpenSshBlobPrefix = "\x00\x00\x00\x0bssh-ed25519\x00\x00\x00\x20"sv;

// minisign and signify: "Ed", an 8-byte key number, then the key.
constexpr std::string_view kSignatureToolAlgorithm = "Ed";
constexpr std::size_t kSignatureToolPublicSize = 2 + 8 + kKeySize;
constexpr std::size_t kSignifySecretSize = 104;
constexpr std::size_t kMinisignSecretSize = 158;
constexpr std::string_view kUntrustedComment = "untrusted comment:";

constexpr signed char kNotInAlphabet = -1;

constexpr std::array<signed char, 256> Base64Alphabet(char c62, char c63) {
    std::array<signed char, 256> values{};
    for (auto& value : values) value = kNotInAlphabet;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 62; ++i)
        values[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
    values[static_cast<unsigned char>(c62)] = 62;
    values[static_cast<unsigned char>(c63)] = 63;
    return values;
}
constexpr std::array<signed char, 256> kStandardBase64 = Base64Alphabet('+', '/');
constexpr std::array<signed char, 256> kUrlSafeBase64 = Base64Alphabet('-', '_');

enum class Padding { kRequired, kOptional };

// Strict Base64: every character in the alphabet, '=' padding only at the end
// and only as much as the length needs, and no stray bits in the last character.
std::optional<std::string> DecodeStrictBase64(std::string_view text,
                                              const std::array<signed char, 256>& alphabet,
                                              Padding padding) {
    std::size_t padded = 0;
    while (padded < 2 && padded < text.size() && text[text.size() - 1 - padded] == '=') ++padded;
    if ((padded > 0 || padding == Padding::kRequired) && text.size() % 4 != 0) return std::nullopt;
    const std::string_view digits = text.substr(0, text.size() - padded);
    if (digits.size() % 4 == 1) return std::nullopt;

    std::string bytes(digits.size() * 3 / 4, '\0');
    std::size_t count = 0;
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (const char c : digits) {
        const int value = alphabet[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) return std::nullopt;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes[count++] = static_cast<char>((accumulator >> pendingBits) & 0xFF);
        }
    }
    if ((accumulator & ((1u << pendingBits) - 1)) != 0) return std::nullopt;
    return bytes;
}

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsWhitespace(text.front())) text.remove_prefix(1);
    return text;
}

// The file's lines that are not blank, without their trailing whitespace.
std::vector<std::string_view> NonBlankLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = TrimRight(text.substr(0, newline));
        if (!line.empty()) lines.push_back(line);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (line = TrimLeft(line); !line.empty(); line = TrimLeft(line)) {
        const std::size_t end = static_cast<std::size_t>(
            std::find_if(line.begin(), line.end(), IsWhitespace) - line.begin());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

bool IsOpenSshTypeName(std::string_view word) {
    return word.find('-') != std::string_view::npos &&
           std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '@' ||
                      c == '.';
           });
}

// An OpenSSH public key line: a key type, Base64 whose first bytes are the
// length of a short name (so it begins "AAAA"), and an optional comment.
bool LooksLikeOpenSshKey(const std::vector<std::string_view>& words) {
    return words.size() >= 2 && IsOpenSshTypeName(words[0]) &&
           (words[0] == kOpenSshType || StartsWith(words[1], "AAAA"));
}

Ed25519PublicKey ReadOpenSshKey(const std::vector<std::string_view>& words,
                                const std::string& path) {
    if (words[0] != kOpenSshType) {
        throw Refusal(path, "OpenSSH key of type " + std::string(words[0]) + ", not ssh-ed25519");
    }
    const auto blob = DecodeStrictBase64(words[1], kStandardBase64, Padding::kRequired);
    if (!blob || blob->size() != kOpenSshBlobPrefix.size() + kKeySize ||
        !StartsWith(*blob, kOpenSshBlobPrefix)) {
        throw Refusal(path, "malformed ssh-ed25519 key");
    }
    return KeyAtEnd(*blob);
}

// The decoded key line of a minisign or signify key file; comment is the
// "untrusted comment:" line, or empty.
Ed25519PublicKey ReadSignatureToolBlob(std::string_view blob, std::string_view comment,
                                       const std::string& path) {
    const bool minisign =
        comment.find("minisign") != std::string_view::npos ||
        (comment.find("signify") == std::string_view::npos && blob.size() == kMinisignSecretSize);
    const bool secret = comment.find("secret key") != std::string_view::npos ||
                        blob.size() == kSignifySecretSize || blob.size() == kMinisignSecretSize;
    if (secret && minisign) {
        throw Refusal(path,
                      "minisign secret key, not a public key; get the public key with: "
                      "minisign -R -s " +
                          path + " -p public.pub");
    }
    if (secret) {
        throw Refusal(path,
                      "signify secret key, not a public key; use the .pub file that "
                      "signify -G wrote with it");
    }
    if (blob.size() != kSignatureToolPublicSize || !StartsWith(blob, kSignatureToolAlgorithm)) {
        throw Refusal(path, "malformed minisign or signify public key");
    }
    return KeyAtEnd(blob);
}

// "untrusted comment: ...", then one line of standard Base64.
Ed25519PublicKey ReadSignatureToolKey(const std::vector<std::string_view>& lines,
                                      const std::string& path) {
    const auto blob = lines.size() == 2
                          ? DecodeStrictBase64(lines[1], kStandardBase64, Padding::kRequired)
                          : std::nullopt;
    if (!blob) throw Refusal(path, "malformed minisign or signify public key");
    return ReadSignatureToolBlob(*blob, lines[0], path);
}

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

constexpr std::string_view kRawSecretKey =
    "raw key of 64 bytes: a libsodium secret key (seed and public key) or a signature, not a "
    "public key";

// The whole file is one token: 64 hex digits, or Base64 of 32 bytes in either
// alphabet, padded or not. A token of another size is no key format at all.
std::optional<Ed25519PublicKey> ReadRawKey(std::string_view token, const std::string& path) {
    if (IsHexDigits(token) && token.size() == 2 * kKeySize) {
        Ed25519PublicKey key{};
        for (std::size_t i = 0; i < key.size(); ++i) {
            key[i] =
                static_cast<std::uint8_t>(HexValue(token[2 * i]) << 4 | HexValue(token[2 * i + 1]));
        }
        return key;
    }
    if (IsHexDigits(token) && token.size() == 4 * kKeySize)
        throw Refusal(path, std::string(kRawSecretKey));

    auto bytes = DecodeStrictBase64(token, kStandardBase64, Padding::kOptional);
    if (!bytes) bytes = DecodeStrictBase64(token, kUrlSafeBase64, Padding::kOptional);
    if (!bytes) return std::nullopt;
    if (bytes->size() == kKeySize) return KeyAtEnd(*bytes);
    if (bytes->size() == 2 * kKeySize) throw Refusal(path, std::string(kRawSecretKey));
    if (StartsWith(*bytes, kSignatureToolAlgorithm) &&
        (bytes->size() == kSignatureToolPublicSize || bytes->size() == kSignifySecretSize ||
         bytes->size() == kMinisignSecretSize)) {
        return ReadSignatureToolBlob(*bytes, {}, path);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Ed25519PublicKey> FindTextKey(std::string_view text, const std::string& path) {
    if (StartsWith(text, kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::vector<std::string_view> lines = NonBlankLines(text);
    if (lines.empty()) return std::nullopt;
    if (StartsWith(lines[0], kUntrustedComment)) return ReadSignatureToolKey(lines, path);

    const auto firstKeyLine = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
        return !StartsWith(TrimLeft(line), "#");
    });
    if (firstKeyLine != lines.end()) {
        const std::vector<std::string_view> words = Words(*firstKeyLine);
        if (LooksLikeOpenSshKey(words)) return ReadOpenSshKey(words, path);
    }
    const std::vector<std::string_view> tokens = Words(text);
    if (tokens.size() == 1) return ReadRawKey(tokens[0], path);
    return std::nullopt;
}

}  // namespace pembake
