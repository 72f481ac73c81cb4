#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names that keys take from their files, which the header writes verbatim
// into identifiers.
namespace pembake {

// The letters beyond ASCII that a name may hold: whole blocks of letters
// (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, kana, CJK, Hangul) that
// g++ 12 and clang 14 both take anywhere in an identifier under -std=c++17
// and -std=c++20 with -Wall -Wextra -Wpedantic -Werror, all in NFC. Left out:
// combining marks, the letters that clang warns look like punctuation (U+01C0
// to U+01C3), and CJK letters newer than Unicode 3.0, which g++ 12 refuses.
struct CodeRange {
    char32_t first;
    char32_t last;
};
inline constexpr CodeRange kLettersBeyondAscii[] = {
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x01BF}, {0x01C4, 0x02AF}, {0x0386, 0x0386},
    {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x0400, 0x0481},
    {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0586}, {0x05D0, 0x05EA}, {0x0620, 0x064A},
    {0x1E00, 0x1EFF}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3400, 0x4DB5}, {0x4E00, 0x9FA5},
    {0xAC00, 0xD7A3},
};

// The key's name: the file name after the last '/' or '\', without its last extension.
std::string KeyNameFromPath(const std::string& path);

// Why name cannot begin a C++ identifier such as NAME_data in every compiler
// that the header is for ("it is empty", "it holds \"-\"", "it begins with a
// digit", "it is not UTF-8"); empty when it can. A name holds ASCII letters,
// digits, '_' and kLettersBeyondAscii in UTF-8, and begins with no digit.
std::string KeyNameProblem(std::string_view name);

// Refuses key paths whose names would not give a header that compiles: one
// that is no identifier, or two equal names. Throws std::runtime_error with
// the complete message.
void CheckKeyNames(const std::vector<std::string>& keyPaths);

}  // namespace pembake
