#include "key_formats/signature_tools.h"

#include <cstddef>
#include <optional>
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
    return KeyAtEnd(blob);
}

}  // namespace

KeyReading ReadSignatureToolKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    const std::vector<NumberedLine> lines = NonBlankLines(text);
    if (!lines.empty() && StartsWith(lines[0].text, kUntrustedComment)) {
        const auto blob = lines.size() == 2
                              ? DecodeStrictBase64(lines[1].text, Base64Alphabet::kStandard,
                                                   Base64Padding::kRequired)
                              : std::nullopt;
        if (!blob) return Refusal(path, "malformed minisign or signify public key");
        return ReadBlob(*blob, lines[0].text, path);
    }
    // A bare blob, as a raw key file may hold it.
    const auto token = SoleWord(text);
    const auto blob = token ? DecodeBase64Token(*token) : std::nullopt;
    if (blob && StartsWith(*blob, kAlgorithm) && IsBlobSize(blob->size()))
        return ReadBlob(*blob, {}, path);
    return NotThisFormat{};
}

}  // namespace pembake
