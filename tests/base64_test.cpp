#include "base64.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pembake {
namespace {

TEST(DecodeStrictBase64, TakesOnlyWhatRfc4648Allows) {
    const struct {
        std::string text;
        std::optional<std::string> expected;
    } kCases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"/+//", std::string("\xFF\xEF\xFF")},
        {"TWE", std::nullopt},
        {"TQ", std::nullopt},
        {"TWF u", std::nullopt},
        {"TQ==TWFu", std::nullopt},
        {"TW=u", std::nullopt},
        {"T===", std::nullopt},
        {"TWFu-A==", std::nullopt},
        // A spare bit set in the last character.
        {"TR==", std::nullopt},
        {"TWF=", std::nullopt},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DecodeStrictBase64(c.text, Base64Alphabet::kStandard, Base64Padding::kRequired),
                  c.expected)
            << "text: " << c.text;
    }
}

TEST(EncodeUnpaddedBase64, WritesTheStandardAlphabetWithoutPadding) {
    const struct {
        std::string bytes;
        std::string text;
    } kCases[] = {
        {"", ""},
        {"M", "TQ"},
        {"Ma", "TWE"},
        {"Man", "TWFu"},
        {"\xFF\xEF\xFF", "/+//"},
        {"\xFB\xFF", "+/8"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(EncodeUnpaddedBase64(c.bytes), c.text) << "text: " << c.text;
        EXPECT_EQ(DecodeStrictBase64(c.text, Base64Alphabet::kStandard, Base64Padding::kOptional),
                  c.bytes);
    }
}

}  // namespace
}  // namespace pembake
