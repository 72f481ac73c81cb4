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

// The length of the UTF-8 sequence at the start of text when it is a
// well-formed one of a printable character, tab or line end; 0 otherwise.
inline std::size_t PrintableCharacterSize(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return (lead >= ' ' && lead != 0x7F) || lead == '\t' || lead == '\n' || lead == '\r';
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (size == 0 || lead > 0xF4 || text.size() < size) return 0;
    char32_t code = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= kSmallest[size] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code < 0xA0);
    return valid ? size : 0;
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
