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
    const std::string kKey = "ssh-ed25519 " + kSshBlob;
    const std::string kLine = kKey + " me@host\n";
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
        // authorized_keys and allowed_signers files of several keys.
        {"restrict " + kKey + "\nrestrict " + kKey + "\n", kTwoKeys},
        {kKey + "\r\n# deploy\r\ncommand=\"a b\" ssh-rsa AAAAB3NzaC1yc2E=\r\n", kTwoKeys},
        {"me " + kKey + "\nyou namespaces=\"git\" " + kKey + "\n", kTwoKeys},
        {"me " + kKey + "\n\nyou no-pty " + kKey + "\n",
         KeyPath() + ": line 3: unexpected text after the key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

// The key after an authorized_keys line's options, or after an
// allowed_signers line's principals and options.
TEST_F(OpenSshKeyTest, ReadsTheKeyAfterOptionsAndPrincipals) {
    const std::string kKey = "ssh-ed25519 " + kSshBlob;
    const std::string kCases[] = {
        "restrict " + kKey + " me@host\n",
        "restrict,command=\"a b\" " + kKey + " me@host\n",
        "command=\"echo \\\"a b\\\" \\\"c\",no-pty\t" + kKey + "\r\n",
        "from=\"*.example.com\",cert-authority " + kKey,
        "# authorized_keys\n\nno-port-forwarding,permitopen=\"h:1\" " + kKey + "\n# end\n",
        "user@example.com " + kKey + "\n",
        "user@example.com,*@example.org namespaces=\"git,file\" " + kKey + " release\n",
        "\"user name@example.com\" cert-authority " + kKey + "\r\n",
        "git "
        "cert-authority,Namespaces=\"git\",valid-after=\"20240101\",valid-before=\"20300101\" " +
            kKey,
        "me namespaces=\"a \\\"b\\\" c\" " + kKey,
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

// What comes before the key is read as sshd and ssh-keygen split it: a quote
// left open, or a second field before the key that is no allowed_signers
// option, makes no key line; the key after options is read as strictly as a
// plain one, and a plain line is told first.
TEST_F(OpenSshKeyTest, ReadsWhatComesBeforeTheKeyStrictly) {
    const std::string kKey = "ssh-ed25519 " + kSshBlob;
    const std::string kNoFormat = "No PEM body found in: " + KeyPath();
    const std::string kBadSsh = KeyPath() + ": malformed ssh-ed25519 key";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {"command=\"a b " + kKey, kNoFormat},
        {"command=\"a \\\" " + kKey + " \\\"", kNoFormat},
        {"a b c " + kKey, kNoFormat},
        {"me no-pty " + kKey, kNoFormat},
        {"me namespaces=git " + kKey, kNoFormat},
        {"me namespaces=\"git " + kKey + " \"", kNoFormat},
        {"me cert-authority, " + kKey, kNoFormat},
        {"me namespaces=\"git\"x " + kKey, kNoFormat},
        {"restrict " + kKey.substr(0, kKey.size() - 1), kBadSsh},
        {"restrict ssh-ed25519 " + Base64(OpenSshBlobOf(kFixtureKeyBytes) + "\x20"), kBadSsh},
        {"me namespaces=\"git\" ssh-ed25519 " + kSshBlob + "=", kBadSsh},
        {"restrict,command=\"x\" ssh-rsa AAAAB3NzaC1yc2E= me",
         KeyPath() + ": OpenSSH key of type ssh-rsa, not ssh-ed25519"},
        {"me cert-authority sk-ssh-ed25519@openssh.com AAAAGnNrLXNzaC1lZDI1NTE5QG9wZW5zc2guY29t",
         KeyPath() + ": OpenSSH key of type sk-ssh-ed25519@openssh.com, not ssh-ed25519"},
        // A plain line of another type keeps its refusal, whatever its comment holds.
        {"ssh-rsa AAAAB3NzaC1yc2E= " + kKey,
         KeyPath() + ": OpenSSH key of type ssh-rsa, not ssh-ed25519"},
        {"ssh-ed25519 AAAA " + kKey, kBadSsh},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

}  // namespace
}  // namespace pembake::test
