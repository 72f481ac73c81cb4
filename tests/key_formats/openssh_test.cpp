#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using OpenSshKeyTest = KeyFileTest;

// The fixture key's blob in Base64: 51 bytes, so no padding.
const std::string kSshBlob = Base64(OpenSshBlobOf(kFixtureKeyBytes));

TEST_F(OpenSshKeyTest, ReadsTheKeyLine) {
    const std::string kCases[] = {
        "ssh-ed25519 " + kSshBlob + "\n",
        "ssh-ed25519\t" + kSshBlob + "  me@host \r\n",
        "\xEF\xBB\xBF# keys\n\n  # more\nssh-ed25519 " + kSshBlob,
        // Comments and blank lines after the key are no second key.
        "ssh-ed25519 " + kSshBlob + "\n\n# the release key\n  \t\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

TEST_F(OpenSshKeyTest, ParsesTheBlobStrictly) {
    const std::string kBadSsh = KeyPath() + ": malformed ssh-ed25519 key";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        // Padding missing, misplaced or superfluous, a stray character, or
        // bits left over in the last character.
        {"ssh-ed25519 " + kSshBlob.substr(0, kSshBlob.size() - 1), kBadSsh},
        {"ssh-ed25519 " + kSshBlob + "=", kBadSsh},
        {"ssh-ed25519 AAAA=" + kSshBlob.substr(4), kBadSsh},
        {"ssh-ed25519 " + kSshBlob.substr(0, 20) + "!" + kSshBlob.substr(21), kBadSsh},
        // One byte past the key (0x20 after it) is refused, not cut.
        {"ssh-ed25519 " + Base64(OpenSshBlobOf(kFixtureKeyBytes) + "\x20"), kBadSsh},
        {"ssh-dss AAAAB3NzaC1kc3M=", KeyPath() + ": OpenSSH key of type ssh-dss, not ssh-ed25519"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

// A key file holds one key, and nothing after it is dropped without a word.
TEST_F(OpenSshKeyTest, RefusesWhatFollowsTheKeyLine) {
    const std::string kLine = "ssh-ed25519 " + kSshBlob + " me@host\n";
    const std::string kTwoKeys =
        KeyPath() + ": holds more than one key; give each key a file of its own";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {kLine + kLine, kTwoKeys},
        {kLine + "# another\n\nssh-rsa AAAAB3NzaC1yc2E= other\n", kTwoKeys},
        {kLine + "\nsecond line\n", KeyPath() + ": line 3: unexpected text after the key"},
        {"# keys\r\n" + kLine + "\r\n" + kSshBlob + "\r\n",
         KeyPath() + ": line 4: unexpected text after the key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

}  // namespace
}  // namespace pembake::test
