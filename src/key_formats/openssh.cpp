#include "key_formats/openssh.h"

#include <algorithm>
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

// The first line that is neither blank nor a comment.
std::string_view FirstKeyLine(std::string_view text) {
    const std::vector<std::string_view> lines = NonBlankLines(text);
    const auto line = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
        return !StartsWith(TrimLeft(line), "#");
    });
    return line == lines.end() ? std::string_view() : *line;
}

}  // namespace

KeyReading ReadOpenSshKey(std::string_view bytes, const std::string& path) {
    const std::vector<std::string_view> words = Words(FirstKeyLine(WithoutByteOrderMark(bytes)));
    if (!LooksLikeOpenSshKey(words)) return NotThisFormat{};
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

}  // namespace pembake
