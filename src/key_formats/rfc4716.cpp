#include "key_formats/rfc4716.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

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

// Lines are taken one at a time, so that a large file costs no memory.
KeyReading ReadRfc4716Key(std::string_view bytes, const std::string& path) {
    std::string_view text = WithoutByteOrderMark(bytes);
    std::size_t number = 0;
    const auto next = [&] { return TakeNonBlankLine(text, number); };
    std::optional<NumberedLine> line = next();
    if (!line || line->text != kBeginLine) return NotThisFormat{};
    for (line = next(); line && IsHeaderLine(line->text);) {
        while (line && line->text.back() == '\\') line = next();
        if (line) line = next();
    }
    std::string body;
    for (; line && line->text != kEndLine; line = next()) body += line->text;
    if (!line) return Refusal(path, "no \"" + std::string(kEndLine) + "\" line after the key");
    const KeyReading reading = ReadBody(body, path);
    const std::optional<NumberedLine> extra = next();
    if (std::holds_alternative<Refused>(reading) || !extra) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    if (extra->text == kBeginLine)
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return Refusal(path,
                   "line " + std::to_string(extra->number) + ": unexpected text after the key");
}

}  // namespace pembake
