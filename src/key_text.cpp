#include "key_text.h"

#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";

// A file of a binary key's size, 32 or 64 bytes, may begin with a byte order
// mark's two bytes; it is read as UTF-16 only when it converts to text with
// line ends, as PowerShell 5's '>' writes a placeholder.
constexpr std::size_t kLargestBinaryKeyFile = 64;

char32_t CodeUnitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 of a whole UTF-16 file after its byte order mark, or the refusal
// of an odd number of bytes or an unpaired surrogate.
std::variant<std::string, Refused> Utf8OfUtf16(std::string_view bytes, const std::string& path) {
    if (bytes.size() % 2 != 0) return Refusal(path, "UTF-16 file of an odd number of bytes");
    const bool bigEndian = StartsWith(bytes, kBigEndianMark);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = kBigEndianMark.size(); at < bytes.size(); at += 2) {
        char32_t code = CodeUnitAt(bytes, at, bigEndian);
        const char32_t next =
            at + 2 < bytes.size() ? CodeUnitAt(bytes, at + 2, bigEndian) : char32_t(0);
        if (IsHighSurrogate(code) && IsLowSurrogate(next)) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            at += 2;
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
            return Refusal(path, "UTF-16 file with an unpaired surrogate at byte offset " +
                                     std::to_string(at));
        }
        AppendUtf8(code, text);
    }
    return text;
}

}  // namespace

bool BeginsLikeUtf16(std::string_view bytes) {
    return StartsWith(bytes, kLittleEndianMark) || StartsWith(bytes, kBigEndianMark);
}

std::variant<std::string, Refused> KeyTextOf(std::string bytes, const std::string& path) {
    if (!BeginsLikeUtf16(bytes)) return bytes;
    auto text = Utf8OfUtf16(bytes, path);
    if (bytes.size() > kLargestBinaryKeyFile) return text;
    const auto* converted = std::get_if<std::string>(&text);
    if (converted != nullptr && IsTextWithLineEnds(*converted)) return text;
    return bytes;
}

}  // namespace pembake
