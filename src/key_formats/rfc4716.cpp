#include "key_formats/rfc4716.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "base64.h"
#include "ssh_blob.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// Four dashes and a blank: no PEM line, which has five.
constexpr std::string_view kBeginLine = "---- BEGIN SSH2 PUBLIC KEY ----";
constexpr std::string_view kEndLine = "---- END SSH2 PUBLIC KEY ----";
constexpr std::size_t kMaxTagSize = 64;

// A header line: a tag of printable ASCII without ':' or blanks, ':', and a
// value after a blank; a value that ends with '\' goes on to the next line.
bool IsHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon > kMaxTagSize || colon == std::string_view::npos) return false;
    const std::string_view tag = line.substr(0, colon);
    return std::all_of(tag.begin(), tag.end(), [](char c) { return c > ' ' && c <= '~'; }) &&
           (colon + 1 == line.size() || line[colon + 1] == ' ');
}

KeyReading ReadBody(const std::string& body, const std::string& path) {
    const auto blob = DecodeStrictBase64(body, Base64Alphabet::kStandard, Base64Padding::kRequired);
    const std::string_view type = blob ? BlobKeyType(*blob) : std::string_view();
    if (!type.empty() && type != kEd25519KeyType) return OtherKeyType(type, path);
    if (!blob) return Refusal(path, "malformed ssh-ed25519 key");
    return ReadEd25519Blob(*blob, path);
}

}  // namespace

KeyReading ReadRfc4716Key(std::string_view bytes, const std::string& path) {
    const std::vector<NumberedLine> lines = NonBlankLines(WithoutByteOrderMark(bytes));
    if (lines.empty() || lines[0].text != kBeginLine) return NotThisFormat{};
    std::size_t at = 1;
    for (; at < lines.size() && IsHeaderLine(lines[at].text); ++at) {
        while (lines[at].text.back() == '\\' && at + 1 < lines.size()) ++at;
    }
    std::string body;
    for (; at < lines.size() && lines[at].text != kEndLine; ++at) body += lines[at].text;
    if (at == lines.size())
        return Refusal(path, "no \"" + std::string(kEndLine) + "\" line after the key");
    const KeyReading reading = ReadBody(body, path);
    if (std::holds_alternative<Refused>(reading) || at + 1 == lines.size()) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    const NumberedLine& extra = lines[at + 1];
    if (extra.text == kBeginLine)
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return Refusal(path,
                   "line " + std::to_string(extra.number) + ": unexpected text after the key");
}

}  // namespace pembake
