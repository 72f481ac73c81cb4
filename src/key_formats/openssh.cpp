#include "key_formats/openssh.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base64.h"
#include "ssh_blob.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// The options that ssh-keygen takes in an allowed_signers line; all but
// cert-authority take a quoted value.
constexpr std::string_view kSignerFlag = "cert-authority";
constexpr std::string_view kSignerValuedOptions[] = {"namespaces", "valid-after", "valid-before"};

bool IsOpenSshTypeName(std::string_view word) {
    return word.find('-') != std::string_view::npos &&
           std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '@' ||
                      c == '.';
           });
}

// An OpenSSH key from fields[at] on: a key type, Base64 whose first bytes are
// the length of a short name (so it begins "AAAA"), and an optional comment.
bool LooksLikeOpenSshKey(const std::vector<std::string_view>& fields, std::size_t at) {
    return fields.size() >= at + 2 && IsOpenSshTypeName(fields[at]) &&
           (fields[at] == kEd25519KeyType || StartsWith(fields[at + 1], "AAAA"));
}

// A line split as sshd splits an authorized_keys line: runs of non-blank
// characters, in which a double-quoted part may hold blanks and \" is a quote
// that neither opens nor closes one; the first `most` of them. Nothing when a
// quote is left open.
std::optional<std::vector<std::string_view>> QuotedFields(std::string_view line, std::size_t most) {
    std::vector<std::string_view> fields;
    for (line = TrimLeft(line); !line.empty() && fields.size() < most; line = TrimLeft(line)) {
        bool quoted = false;
        std::size_t end = 0;
        for (; end < line.size() && (quoted || !IsWhitespace(line[end])); ++end) {
            if (line[end] == '\\' && end + 1 < line.size() && line[end + 1] == '"')
                ++end;
            else if (line[end] == '"')
                quoted = !quoted;
        }
        if (quoted) return std::nullopt;
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return fields;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A comma-separated list of allowed_signers options, as ssh-keygen reads them
// (names in any case), each value in double quotes.
bool IsSignerOptions(std::string_view field) {
    for (;;) {
        const std::string_view name = field.substr(0, field.find_first_of(",="));
        field.remove_prefix(name.size());
        if (StartsWith(field, "=\"")) {
            const bool valued = std::any_of(
                std::begin(kSignerValuedOptions), std::end(kSignerValuedOptions),
                [&](std::string_view option) { return EqualsIgnoringCase(name, option); });
            std::size_t close = 2;
            while (close < field.size() && field[close] != '"')
                close += StartsWith(field.substr(close), "\\\"") ? 2 : 1;
            if (!valued || close >= field.size()) return false;
            field.remove_prefix(close + 1);
        } else if (!EqualsIgnoringCase(name, kSignerFlag)) {
            return false;
        }
        if (field.empty()) return true;
        if (!StartsWith(field, ",")) return false;
        field.remove_prefix(1);
    }
}

// A key line's type and Base64: a plain OpenSSH line, an authorized_keys line
// after its options, or an allowed_signers line after its principals and any
// options. A plain line is told first, so its comment is never read as a key.
struct KeyWords {
    std::string_view type;
    std::string_view base64;
};

std::optional<KeyWords> KeyWordsOf(std::string_view line) {
    // An allowed_signers line's type and Base64 are its third and fourth fields.
    constexpr std::size_t kFieldsLookedAt = 4;
    const std::vector<std::string_view> words = Words(line, kFieldsLookedAt);
    if (LooksLikeOpenSshKey(words, 0)) return KeyWords{words[0], words[1]};
    const auto fields = QuotedFields(line, kFieldsLookedAt);
    if (!fields) return std::nullopt;
    if (LooksLikeOpenSshKey(*fields, 1)) return KeyWords{(*fields)[1], (*fields)[2]};
    if (LooksLikeOpenSshKey(*fields, 2) && IsSignerOptions((*fields)[1]))
        return KeyWords{(*fields)[2], (*fields)[3]};
    return std::nullopt;
}

// The first two lines that are neither blank nor comments: the key, and
// anything after it.
std::vector<NumberedLine> KeyLines(std::string_view text) {
    std::vector<NumberedLine> lines;
    std::size_t number = 0;
    while (lines.size() < 2) {
        const auto line = TakeNonBlankLine(text, number);
        if (!line) break;
        if (!StartsWith(TrimLeft(line->text), "#")) lines.push_back(*line);
    }
    return lines;
}

KeyReading ReadKeyWords(const KeyWords& key, const std::string& path) {
    if (key.type != kEd25519KeyType) return OtherKeyType(key.type, path);
    const auto blob =
        DecodeStrictBase64(key.base64, Base64Alphabet::kStandard, Base64Padding::kRequired);
    if (!blob) return Refusal(path, "malformed ssh-ed25519 key");
    return ReadEd25519Blob(*blob, path);
}

}  // namespace

KeyReading ReadOpenSshKey(std::string_view bytes, const std::string& path) {
    const std::vector<NumberedLine> lines = KeyLines(WithoutByteOrderMark(bytes));
    if (lines.empty()) return NotThisFormat{};
    const std::optional<KeyWords> key = KeyWordsOf(lines[0].text);
    if (!key) return NotThisFormat{};
    const KeyReading reading = ReadKeyWords(*key, path);
    if (std::holds_alternative<Refused>(reading) || lines.size() == 1) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    const NumberedLine& extra = lines[1];
    if (KeyWordsOf(extra.text))
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return Refusal(path,
                   "line " + std::to_string(extra.number) + ": unexpected text after the key");
}

}  // namespace pembake
