#include "header_writer.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake {
namespace {

const std::string kPreamble =
    "#pragma once\n"
    "\n"
    "#include <string_view>\n"
    "#include <array>\n"
    "#include <cstddef>\n"
    "\n"
    "// Auto-generated \xE2\x80\x94 do not edit\n"
    "\n"
    "struct DefaultKey {\n"
    "    std::string_view name;\n"
    "    std::string_view data;\n"
    "};\n"
    "\n";

// Real keys' hex, as the readers hand keys to the writer.
const std::string kHexA = test::kFixtureKeyHex;
const std::string kHexB = test::kOtherKeyHex;

std::string HeaderFor(const KeyList& keys, const HeaderOptions& options = {}) {
    std::string out;
    WriteHeader(out, keys, options);
    return out;
}

TEST(WriteHeader, PreambleIsTheFixed187Bytes) {
    EXPECT_EQ(kPreamble.size(), 187u);
    EXPECT_EQ(HeaderFor({{"k", kHexA}}).substr(0, 187), kPreamble);
}

// Everything after the preamble for the one key release with kHexA.
const std::string kOneKeyBody = "inline constexpr std::string_view release_data = \"" + kHexA +
                                "\";\n"
                                "\n"
                                "inline constexpr std::array<DefaultKey, 1> AllDefaultKeys = {{\n"
                                "    DefaultKey{ \"release\", release_data },\n"
                                "}};\n"
                                "\n"
                                "inline constexpr std::size_t AllDefaultKeysSize = 1;\n";

TEST(WriteHeader, WritesOneKey) {
    EXPECT_EQ(HeaderFor({{"release", kHexA}}), kPreamble + kOneKeyBody);
}

// "0x.." for each byte of the key, ", " between them.
std::string ByteInitializers(const std::string& keyBytes) {
    std::string list;
    for (const char byte : keyBytes)
        list += (list.empty() ? "0x" : ", 0x") + test::HexOf(std::string(1, byte));
    return list;
}

TEST(WriteHeader, WithBytesAddsEachKeysArrayAndTheRecordsThirdMember) {
    EXPECT_EQ(HeaderFor({{"release", kHexA}, {"beta", kHexB}}, {"", true, {}}),
              kPreamble.substr(0, kPreamble.size() - 4) +
                  "    std::array<unsigned char, 32> bytes;\n"
                  "};\n"
                  "\n"
                  "inline constexpr std::string_view release_data = \"" +
                  kHexA +
                  "\";\n"
                  "inline constexpr std::array<unsigned char, 32> release_bytes = {{" +
                  ByteInitializers(test::kFixtureKeyBytes) +
                  "}};\n"
                  "inline constexpr std::string_view beta_data = \"" +
                  kHexB +
                  "\";\n"
                  "inline constexpr std::array<unsigned char, 32> beta_bytes = {{" +
                  ByteInitializers(test::kOtherKeyBytes) +
                  "}};\n"
                  "\n"
                  "inline constexpr std::array<DefaultKey, 2> AllDefaultKeys = {{\n"
                  "    DefaultKey{ \"release\", release_data, release_bytes },\n"
                  "    DefaultKey{ \"beta\", beta_data, beta_bytes },\n"
                  "}};\n"
                  "\n"
                  "inline constexpr std::size_t AllDefaultKeysSize = 2;\n");
}

TEST(WriteHeader, PutsAllButTheIncludesInTheNamespace) {
    EXPECT_EQ(HeaderFor({{"release", kHexA}}, {"app::update_keys", false, {}}),
              kPreamble.substr(0, 109) +
                  "namespace app::update_keys {\n"
                  "\n" +
                  kPreamble.substr(109) + kOneKeyBody +
                  "\n"
                  "}  // namespace app::update_keys\n");
}

TEST(WriteHeader, WritesTwoKeysInTheirOrder) {
    EXPECT_EQ(HeaderFor({{"beta", kHexB}, {"alpha", kHexA}}),
              kPreamble + "inline constexpr std::string_view beta_data = \"" + kHexB +
                  "\";\n"
                  "inline constexpr std::string_view alpha_data = \"" +
                  kHexA +
                  "\";\n"
                  "\n"
                  "inline constexpr std::array<DefaultKey, 2> AllDefaultKeys = {{\n"
                  "    DefaultKey{ \"beta\", beta_data },\n"
                  "    DefaultKey{ \"alpha\", alpha_data },\n"
                  "}};\n"
                  "\n"
                  "inline constexpr std::size_t AllDefaultKeysSize = 2;\n");
}

TEST(WriteHeader, WithFingerprintsPutsEachKeysNoteAboveItsDataLine) {
    const HeaderOptions options{"", false, {"SHA256:a (PEM)", "SHA256:b (JWK, key id k\\x0a)"}};
    EXPECT_EQ(HeaderFor({{"beta", kHexB}, {"alpha", kHexA}}, options),
              kPreamble +
                  "// beta: SHA256:a (PEM)\n"
                  "inline constexpr std::string_view beta_data = \"" +
                  kHexB +
                  "\";\n"
                  "// alpha: SHA256:b (JWK, key id k\\x0a)\n"
                  "inline constexpr std::string_view alpha_data = \"" +
                  kHexA +
                  "\";\n"
                  "\n"
                  "inline constexpr std::array<DefaultKey, 2> AllDefaultKeys = {{\n"
                  "    DefaultKey{ \"beta\", beta_data },\n"
                  "    DefaultKey{ \"alpha\", alpha_data },\n"
                  "}};\n"
                  "\n"
                  "inline constexpr std::size_t AllDefaultKeysSize = 2;\n");
}

TEST(WriteHeader, WritesNamesVerbatimAndDuplicatesTwice) {
    const std::string header = HeaderFor({{"my-key", kHexA}, {"", kHexB}, {"my-key", kHexA}});
    EXPECT_NE(header.find("inline constexpr std::string_view my-key_data = \"" + kHexA +
                          "\";\n"
                          "inline constexpr std::string_view _data = \"" +
                          kHexB +
                          "\";\n"
                          "inline constexpr std::string_view my-key_data = \"" +
                          kHexA + "\";\n"),
              std::string::npos);
    EXPECT_NE(header.find("    DefaultKey{ \"my-key\", my-key_data },\n"
                          "    DefaultKey{ \"\", _data },\n"
                          "    DefaultKey{ \"my-key\", my-key_data },\n"),
              std::string::npos);
}

TEST(WriteHeader, SizeAndLineCountFollowTheKeyCount) {
    const struct {
        std::size_t keyCount;
        std::string name;
    } kCases[] = {{1, "k"},
                  {1, "release"},
                  {2, "ab"},
                  {9, "abc"},
                  {10, "x"},
                  {100, "key_7"},
                  {1000, "keys_written_in_pieces"}};
    for (const auto& c : kCases) {
        const KeyList keys(c.keyCount, {c.name, kHexA});
        const std::string header = HeaderFor(keys);
        const std::size_t digits = std::to_string(c.keyCount).size();
        EXPECT_EQ(header.size(), 307 + 2 * digits + c.keyCount * (139 + 3 * c.name.size()))
            << c.keyCount << " keys named " << c.name;
        EXPECT_EQ(static_cast<std::size_t>(std::count(header.begin(), header.end(), '\n')),
                  18 + 2 * c.keyCount);
        EXPECT_EQ(header.find('\r'), std::string::npos);
        EXPECT_EQ(header.back(), '\n');
    }
    EXPECT_EQ(HeaderFor({{"k", kHexA}}).size(), 451u);
    EXPECT_EQ(HeaderFor({{"release", kHexA}}).size(), 469u);
}

}  // namespace
}  // namespace pembake
