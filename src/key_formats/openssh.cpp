#include "key_formats/openssh.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

// OpenSSH's public key blob: the length-prefixed name, then the length-prefixed key.
constexpr std::string_view kOpenSshType = "ssh-ed25519";
constexpr std::string_view kOpenSshBlobPrefix = "\x00\x00\x00\x0bssh-ed25519\x00\x00\x00\x20"sv;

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

// The lines that are neither blank nor comments.
std::vector<NumberedLine> KeyLines(std::string_view text) {
    std::vector<NumberedLine> lines = NonBlankLines(text);
    lines.erase(std::remove_if(
                    lines.begin(), lines.end(),
                    [](const NumberedLine& line) { return StartsWith(TrimLeft(line.text), "#"); }),
                lines.end());
    return lines;
}

KeyReading ReadKeyLine(const std::vector<std::string_view>& words, const std::string& path) {
    if (words[0] != kOpenSshType) {
        return Refusal(path, "OpenSSH key of type " + std::string(words[0]) + ", not ssh-ed25519");
    }
    const auto blob =
        DecodeStrictBase64(words[1], Base64Alphabet::kStandard, Base64Padding::kRequired);
    if (!blob || blob->size() != kOpenSshBlobPrefix.size() + Ed25519PublicKey().size() ||
        !StartsWith(*blob, kOpenSshBlobPrefix)) {
        return Refusal(path, "malformed ssh-ed25519 key");
    }
    return KeyAtEnd(*blob);
}

}  // namespace

KeyReading ReadOpenSshKey(std::string_view bytes, const std::string& path) {
    const std::vector<NumberedLine> lines = KeyLines(WithoutByteOrderMark(bytes));
    if (lines.empty()) return NotThisFormat{};
    const std::vector<std::string_view> words = Words(lines[0].text);
    if (!LooksLikeOpenSshKey(words)) return NotThisFormat{};
    const KeyReading reading = ReadKeyLine(words, path);
    if (std::holds_alternative<Refused>(reading) || lines.size() == 1) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    const NumberedLine& extra = lines[1];
    if (LooksLikeOpenSshKey(Words(extra.text)))
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return Refusal(path,
                   "line " + std::to_string(extra.number) + ": unexpected text after the key");
}

}  // namespace pembake
