#include "base64.h"

#include <string>

#include <gtest/gtest.h>

namespace pembake {
namespace {

DerBytes Bytes(const std::string& text) { return DerBytes(text.begin(), text.end()); }

TEST(DecodeBase64, FollowsTheLenientRules) {
    const struct {
        std::string body;
        DerBytes expected;
    } kCases[] = {
        {"", {}},
        {"TWFu", Bytes("Man")},
        {"TWFuTWFu", Bytes("ManMan")},
        {"TWE=", Bytes("Ma")},
        {"TWE", Bytes("Ma")},
        {"TQ==", Bytes("M")},
        {"TQ", Bytes("M")},
        {"T", {}},
        {"/+//", {0xFF, 0xEF, 0xFF}},
        {"AAAA", {0x00, 0x00, 0x00}},
        {"T W\tF-u:", Bytes("Man")},
        {"TW\rFu\x80\xff", Bytes("Man")},
        {" \t-:", {}},
        {"TQ==TWFu", Bytes("M")},
        {"TWFu=TWFu", Bytes("Man")},
        {"=TWFu", {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DecodeBase64(c.body), c.expected) << "body: " << c.body;
    }
}

}  // namespace
}  // namespace pembake
