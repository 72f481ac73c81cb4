#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the key readers and the output check; none of
// them can fail.
namespace pembake {

// A UTF-8 byte order mark, which some editors put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

inline std::string_view WithoutByteOrderMark(std::string_view text) {
    return StartsWith(text, kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

inline bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

inline std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsWhitespace(text.front())) text.remove_prefix(1);
    return text;
}

// A line of a text, without its trailing whitespace, and its number, counting
// every line from 1.
struct NumberedLine {
    std::size_t number;
    std::string_view text;
};

// The text's lines that are not blank.
inline std::vector<NumberedLine> NonBlankLines(std::string_view text) {
    std::vector<NumberedLine> lines;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = TrimRight(text.substr(0, newline));
        if (!line.empty()) lines.push_back({number, line});
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

// Appends the UTF-8 bytes of a Unicode code point.
inline void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the UTF-8 sequence at text[at], with its code point in code;
// 0 when none begins there. Only the one spelling of a Unicode scalar value
// counts: encoding code again must give the same bytes, which rules out
// overlong forms, and surrogates are no scalar values.
inline std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    if (length == 0 || at + length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte & 0x3F);
    }
    std::string encoded;
    AppendUtf8(code, encoded);
    const bool scalar = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return scalar && encoded == text.substr(at, length) ? length : 0;
}

inline bool IsUtf8(std::string_view text) {
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at, code);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The runs of characters between whitespace.
inline std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (text = TrimLeft(text); !text.empty(); text = TrimLeft(text)) {
        const std::size_t end = static_cast<std::size_t>(
            std::find_if(text.begin(), text.end(), IsWhitespace) - text.begin());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// The text's one word, when it holds exactly one.
inline std::optional<std::string_view> SoleWord(std::string_view text) {
    const std::vector<std::string_view> words = Words(text);
    if (words.size() != 1) return std::nullopt;
    return words.front();
}

}  // namespace pembake
