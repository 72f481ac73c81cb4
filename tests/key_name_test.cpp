// The key names that the tool refuses, and why, in this process: a process
// for each would take most of a minute under Wine.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "key_name.h"
#include "text_helpers.h"

namespace pembake::test {
namespace {

// What CheckKeyNames refuses the paths with, or "" when it takes them.
std::string NamesRefusal(const std::vector<std::string>& paths) {
    try {
        CheckKeyNames(paths);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(KeyNameTest, NamesComeFromTheFileName) {
    const struct {
        std::string path;
        std::string name;
    } kCases[] = {
        {"keys/release.pem", "release"},
        {"keys\\beta.pem", "beta"},
        {"a.b.pem", "a.b"},
        {"noext", "noext"},
        {".pem", ""},
        {"dir.d/key", "key"},
        {"Z:a.pem", "Z:a"},
        {"b.pem.", "b.pem"},
    };
    for (const auto& c : kCases) EXPECT_EQ(KeyNameFromPath(c.path), c.name) << c.path;
}

TEST(KeyNameTest, ANameThatIsNoIdentifierIsRefusedWithWhatIsWrong) {
    const struct {
        std::string name;
        std::string problem;
    } kCases[] = {
        {"release", ""},
        {"_2024", ""},
        {"K9_x", ""},
        {"class", ""},  // NAME_data and "NAME" compile for a keyword
        {u8"ключ", ""},
        {u8"密钥", ""},
        {u8"café", ""},
        {u8"Ελλάδα", ""},
        {"", "it is empty"},
        {"release-2024", "it holds \"-\""},
        {"a b", "it holds \" \""},
        {"a.b", "it holds \".\""},
        {"Z:a", "it holds \":\""},
        {"a$", "it holds \"$\""},
        {"a\"b", "it holds \"\"\""},
        {"1k", "it begins with a digit"},
        {"2024", "it begins with a digit"},
        // The first stray character is named before a leading digit.
        {"1-k", "it holds \"-\""},
        {u8"price€", u8"it holds \"€\""},
        {u8"a—b", u8"it holds \"—\""},
        {u8"a\u0301", u8"it holds \"\u0301\""},  // a combining mark
        {u8"\u01C3", u8"it holds \"\u01C3\""},   // looks like '!'
        {u8"\u9FA6", u8"it holds \"\u9FA6\""},   // CJK newer than g++ 12 takes
        {"caf\xE9", "it is not UTF-8"},          // Latin-1
        {"a\x80", "it is not UTF-8"},
        {"a\xC3", "it is not UTF-8"},
        {"\xC1\x81", "it is not UTF-8"},      // 'A', overlong
        {"\xED\xA0\x80", "it is not UTF-8"},  // a surrogate
        {"\xF4\x90\x80\x80", "it is not UTF-8"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(KeyNameProblem(c.name), c.problem) << c.name;
        const std::string path = "keys/" + c.name + ".pem";
        EXPECT_EQ(NamesRefusal({path}),
                  c.problem.empty() ? ""
                                    : path + " gives the key name \"" + c.name +
                                          "\", which is not a C++ identifier: " + c.problem);
    }
}

// Each range of letters beyond ASCII is taken from its first letter to its
// last, and the letters just outside it are refused.
TEST(KeyNameTest, TheLettersBeyondAsciiEndWhereTheirRangesEnd) {
    const auto utf8 = [](char32_t code) {
        std::string text;
        AppendUtf8(code, text);
        return text;
    };
    const auto inARange = [](char32_t code) {
        for (const CodeRange& range : kLettersBeyondAscii)
            if (code >= range.first && code <= range.last) return true;
        return false;
    };
    for (const CodeRange& range : kLettersBeyondAscii) {
        for (const char32_t code : {range.first, range.last})
            EXPECT_EQ(KeyNameProblem("a" + utf8(code)), "") << std::hex << code;
        for (const char32_t code : {range.first - 1, range.last + 1}) {
            if (inARange(code)) continue;
            EXPECT_EQ(KeyNameProblem("a" + utf8(code)), "it holds \"" + utf8(code) + "\"")
                << std::hex << code;
        }
    }
}

TEST(KeyNameTest, TwoKeysWithOneNameAreRefused) {
    const std::string kDistinct = "; the keys of one header need distinct names";
    const struct {
        std::vector<std::string> paths;
        std::string refusal;
    } kCases[] = {
        {{"a.pem", "b.pem", "A.pem"}, ""},
        {{"k.pem", "k.pem"}, "key files k.pem and k.pem both give the key name \"k\"" + kDistinct},
        {{"one/k.pem", "b.pem", "two/k.pub"},
         "key files one/k.pem and two/k.pub both give the key name \"k\"" + kDistinct},
        {{"k.pem", "dir\\k.hex", "k.pub"},
         "key files k.pem and dir\\k.hex both give the key name \"k\"" + kDistinct},
    };
    for (const auto& c : kCases) EXPECT_EQ(NamesRefusal(c.paths), c.refusal) << c.paths.back();
}

}  // namespace
}  // namespace pembake::test
