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

// The next line of text that is not blank, taken off text with the blank
// lines before it; number counts the lines taken so far.
inline std::optional<NumberedLine> TakeNonBlankLine(std::string_view& text, std::size_t& number) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = TrimRight(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++number;
        if (!line.empty()) return NumberedLine{number, line};
    }
    return std::nullopt;
}

// The text's first lines that are not blank, at most `most` of them: a reader
// asks for no more than it looks at, so that a large file costs no memory.
inline std::vector<NumberedLine> NonBlankLines(std::string_view text, std::size_t most) {
    std::vector<NumberedLine> lines;
    std::size_t number = 0;
    while (lines.size() < most) {
        const auto line = TakeNonBlankLine(text, number);
        if (!line) break;
        lines.push_back(*line);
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

// The length of the UTF-8 sequence at the start of text when it is a
// well-formed one of a printable character, tab or line end; 0 otherwise.
inline std::size_t PrintableCharacterSize(std::string_view text) {
    char32_t code = 0;
    const std::size_t size = Utf8SequenceAt(text, 0, code);
    const bool printable = code >= 0xA0 || (code >= ' ' && code != 0x7F) || code == '\t' ||
                           code == '\n' || code == '\r';
    return size != 0 && printable ? size : 0;
}

// Whether text, after any byte order mark, is printable UTF-8 with tabs and
// line ends and ends in a line end: what an editor or a shell writes.
inline bool IsTextWithLineEnds(std::string_view text) {
    text = WithoutByteOrderMark(text);
    if (text.empty() || text.back() != '\n') return false;
    while (!text.empty()) {
        const std::size_t size = PrintableCharacterSize(text);
        if (size == 0) return false;
        text.remove_prefix(size);
    }
    return true;
}

// Names and types from a file, fit for a one-line message.
inline std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kMaxShown)) shown += c >= ' ' && c <= '~' ? c : '?';
    return text.size() > kMaxShown ? shown + "..." : shown;
}

// The next run of characters between whitespace, taken off text; nothing when
// only whitespace is left.
inline std::optional<std::string_view> TakeWord(std::string_view& text) {
    text = TrimLeft(text);
    if (text.empty()) return std::nullopt;
    const std::size_t end = static_cast<std::size_t>(
        std::find_if(text.begin(), text.end(), IsWhitespace) - text.begin());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The first runs of characters between whitespace, at most `most` of them.
inline std::vector<std::string_view> Words(std::string_view text, std::size_t most) {
    std::vector<std::string_view> words;
    while (words.size() < most) {
        const auto word = TakeWord(text);
        if (!word) break;
        words.push_back(*word);
    }
    return words;
}

// The text's one word, when it holds exactly one.
inline std::optional<std::string_view> SoleWord(std::string_view text) {
    const std::vector<std::string_view> words = Words(text, 2);
    if (words.size() != 1) return std::nullopt;
    return words.front();
}

}  // namespace pembake
