#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using Rfc4716KeyTest = KeyFileTest;

const std::string kBegin = "---- BEGIN SSH2 PUBLIC KEY ----";
const std::string kEnd = "---- END SSH2 PUBLIC KEY ----";
// The fixture key's blob in Base64: 51 bytes, so 68 characters and no padding.
const std::string kBlob = Base64(OpenSshBlobOf(kFixtureKeyBytes));
const std::string kOtherBlob = Base64(OpenSshBlobOf(kOtherKeyBytes));

// A block as ssh-keygen -e writes it, with the body lines given.
std::string BlockOf(const std::string& body) {
    return kBegin + "\nComment: \"256-bit ED25519, converted by me@host from OpenSSH\"\n" + body +
           "\n" + kEnd + "\n";
}

TEST_F(Rfc4716KeyTest, ReadsTheBlob) {
    const std::string kCases[] = {
        BlockOf(kBlob),
        kBegin + "\n" + kBlob + "\n" + kEnd,
        // PuTTYgen's lines of 64 characters, CRLF, a byte order mark, blanks.
        "\xEF\xBB\xBF\r\n" + kBegin + " \r\nComment: \"eddsa-key-20240101\"\r\n" +
            kBlob.substr(0, 64) + "\r\n\r\n" + kBlob.substr(64) + "\t\r\n" + kEnd + "\r\n\r\n",
        // Continued header lines, one of them Base64 of another key, are no body.
        kBegin + "\nComment: \"a \\\n" + kOtherBlob + "\\\nkey\"\nx-tag:\nSubject: me\n" + kBlob +
            "\n" + kEnd + "\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

TEST_F(Rfc4716KeyTest, ReadsTheBlockStrictly) {
    const std::string kBadSsh = KeyPath() + ": malformed ssh-ed25519 key";
    const std::string kNoEnd = KeyPath() + ": no \"" + kEnd + "\" line after the key";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        // Padding that the length does not need, or inside the body.
        {BlockOf(kBlob + "="), kBadSsh},
        {BlockOf(kBlob.substr(0, 20) + "=\n" + kBlob.substr(20)), kBadSsh},
        {BlockOf(kBlob.substr(0, 20) + " " + kBlob.substr(20)), kBadSsh},
        // One byte short of the key, or one past it.
        {BlockOf(Base64(OpenSshBlobOf(kFixtureKeyBytes).substr(0, 50))), kBadSsh},
        {BlockOf(Base64(OpenSshBlobOf(kFixtureKeyBytes) + "\x20")), kBadSsh},
        {BlockOf(""), kBadSsh},
        // A header after the body, or a line that is no header.
        {BlockOf(kBlob + "\nComment: \"late\""), kBadSsh},
        {BlockOf("Comment:\"x\"\n" + kBlob), kBadSsh},
        {BlockOf("Bad Tag: x\n" + kBlob), kBadSsh},
        // Another type, named in the blob; a name that is no type name.
        {BlockOf("AAAAB3NzaC1yc2EAAAADAQAB"),
         KeyPath() + ": OpenSSH key of type ssh-rsa, not ssh-ed25519"},
        {BlockOf(Base64(std::string(3, '\0') + "\x03" + "a:b" + kFixtureKeyBytes)), kBadSsh},
        {kBegin + "\n" + kBlob + "\n", kNoEnd},
        {kBegin + "\n" + kBlob + "\n" + kEnd.substr(1) + "\n", kNoEnd},
        // The END line after a '\' is part of the header.
        {kBegin + "\nComment: x\\\n" + kEnd + "\n", kNoEnd},
        {BlockOf(kBlob) + "\n" + BlockOf(kOtherBlob),
         KeyPath() + ": holds more than one key; give each key a file of its own"},
        {BlockOf(kBlob) + "\nssh-ed25519 " + kBlob + "\n",
         KeyPath() + ": line 6: unexpected text after the key"},
        // Text before the BEGIN line: no format.
        {"keys:\n" + BlockOf(kBlob), "No PEM body found in: " + KeyPath()},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

// Its lines begin with four dashes and a blank, which PEM does not claim; a
// line with five, anywhere, makes the file PEM.
TEST(Rfc4716KeyFormat, IsNoPemFile) {
    EXPECT_EQ(KeyFormatOf(BlockOf(kBlob)), "RFC 4716");
    EXPECT_EQ(KeyFormatOf(kBegin + "\nAAAA\n"), "RFC 4716");
    EXPECT_EQ(KeyFormatOf(kBegin + "\nComment: \"a\\\n-----b\"\n" + kBlob + "\n" + kEnd), "PEM");
}

}  // namespace
}  // namespace pembake::test
