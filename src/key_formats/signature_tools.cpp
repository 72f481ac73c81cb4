#include "key_formats/signature_tools.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kAlgorithm = "Ed";
constexpr std::size_t kPublicSize = 2 + 8 + Ed25519PublicKey().size();
constexpr std::size_t kSignifySecretSize = 104;
constexpr std::size_t kMinisignSecretSize = 158;
constexpr std::string_view kUntrustedComment = "untrusted comment:";

bool IsBlobSize(std::size_t size) {
    return size == kPublicSize || size == kSignifySecretSize || size == kMinisignSecretSize;
}

// The key number as minisign prints it: the 8 bytes as a little-endian
// number, in 16 uppercase hex digits.
std::string KeyId(std::string_view number) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string id;
    for (auto byte = number.rbegin(); byte != number.rend(); ++byte) {
        id += kDigits[static_cast<unsigned char>(*byte) >> 4];
        id += kDigits[static_cast<unsigned char>(*byte) & 0x0F];
    }
    return id;
}

// The decoded key line; comment is the "untrusted comment:" line, or empty.
KeyReading ReadBlob(std::string_view blob, std::string_view comment, const std::string& path) {
    const bool minisign =
        comment.find("minisign") != std::string_view::npos ||
        (comment.find("signify") == std::string_view::npos && blob.size() == kMinisignSecretSize);
    const bool secret = comment.find("secret key") != std::string_view::npos ||
                        blob.size() == kSignifySecretSize || blob.size() == kMinisignSecretSize;
    if (secret && minisign) {
        return Refusal(path,
                       "minisign secret key, not a public key; get the public key with: "
                       "minisign -R -s " +
                           path + " -p public.pub");
    }
    if (secret) {
        return Refusal(path,
                       "signify secret key, not a public key; use the .pub file that "
                       "signify -G wrote with it");
    }
    if (blob.size() != kPublicSize || !StartsWith(blob, kAlgorithm))
        return Refusal(path, "malformed minisign or signify public key");
    const std::string_view format = comment.find("minisign") != std::string_view::npos  ? "minisign"
                                    : comment.find("signify") != std::string_view::npos ? "signify"
                                                                                        : "";
    return FoundKey(KeyAtEnd(blob), KeyId(blob.substr(kAlgorithm.size(), 8)), format);
}

// A file whose first line that is not blank is the "untrusted comment:" line.
KeyReading ReadCommentedFile(const std::vector<NumberedLine>& lines, const std::string& path) {
    const auto blob =
        lines.size() == 2
            ? DecodeStrictBase64(lines[1].text, Base64Alphabet::kStandard, Base64Padding::kRequired)
            : std::nullopt;
    if (!blob) return Refusal(path, "malformed minisign or signify public key");
    return ReadBlob(*blob, lines[0].text, path);
}

// The text of a minisign file that a word is the Base64 of, in either alphabet,
// padded or not, so that a damaged one is told apart from other words.
std::optional<std::string> TauriText(std::string_view word) {
    auto text = DecodeBase64Token(word);
    if (!text || !StartsWith(*text, kUntrustedComment)) return std::nullopt;
    return text;
}

}  // namespace

KeyReading ReadSignatureToolKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    // A third line shows that the file is more than a comment and a key.
    const std::vector<NumberedLine> lines = NonBlankLines(text, 3);
    if (!lines.empty() && StartsWith(lines[0].text, kUntrustedComment))
        return ReadCommentedFile(lines, path);
    // A bare blob, as a raw key file may hold it.
    const auto token = SoleWord(text);
    const auto blob = token ? DecodeBase64Token(*token) : std::nullopt;
    if (blob && StartsWith(*blob, kAlgorithm) && IsBlobSize(blob->size()))
        return ReadBlob(*blob, {}, path);
    return NotThisFormat{};
}

KeyReading ReadTauriKey(std::string_view bytes, const std::string& path) {
    const std::vector<NumberedLine> lines = NonBlankLines(WithoutByteOrderMark(bytes), 2);
    if (lines.empty()) return NotThisFormat{};
    const std::vector<std::string_view> words = Words(lines[0].text, 2);
    const auto text = TauriText(words[0]);
    if (!text) return NotThisFormat{};
    // Tauri writes and reads standard Base64, padded.
    if (!DecodeStrictBase64(words[0], Base64Alphabet::kStandard, Base64Padding::kRequired))
        return Refusal(path, "malformed Tauri updater key");
    KeyReading reading = ReadCommentedFile(NonBlankLines(*text, 3), path);
    // The format is Tauri's, whichever tool's comment the file inside has.
    if (auto* found = std::get_if<FoundKey>(&reading)) found->format = {};
    if (std::holds_alternative<Refused>(reading) || (words.size() == 1 && lines.size() == 1))
        return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    const bool sameLine = words.size() > 1;
    const std::string_view extra = sameLine ? words[1] : Words(lines[1].text, 1)[0];
    if (TauriText(extra))
        return Refusal(path, "holds more than one key; give each key a file of its own");
    const std::size_t number = sameLine ? lines[0].number : lines[1].number;
    return Refusal(path, "line " + std::to_string(number) + ": unexpected text after the key");
}

}  // namespace pembake
