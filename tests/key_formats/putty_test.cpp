#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using PuttyKeyTest = KeyFileTest;

// A .ppk file's lines up to its public key, as PuTTYgen writes them; the
// private lines after them never matter.
std::string PpkOf(const std::string& firstLine, const std::string& lineEnd) {
    const std::string blob = Base64(OpenSshBlobOf(kFixtureKeyBytes));
    return firstLine + lineEnd + "Encryption: none" + lineEnd + "Comment: eddsa-key-20240101" +
           lineEnd + "Public-Lines: 2" + lineEnd + blob.substr(0, 64) + lineEnd + blob.substr(64) +
           lineEnd;
}

TEST_F(PuttyKeyTest, RefusesAPrivateKeyWithTheCommandForItsPublicKey) {
    const std::string kRefusal = KeyPath() +
                                 ": PuTTY private key, not a public key; get the public key with: "
                                 "puttygen " +
                                 KeyPath() + " -O public-openssh";
    const std::string kCases[] = {
        PpkOf("PuTTY-User-Key-File-3: ssh-ed25519", "\n"),
        PpkOf("PuTTY-User-Key-File-2: ssh-ed25519", "\r\n"),
        "\xEF\xBB\xBF\n" + PpkOf("PuTTY-User-Key-File-3: ssh-rsa", "\n"),
    };
    for (const auto& contents : kCases) {
        EXPECT_EQ(Read(contents), kRefusal) << contents;
        EXPECT_EQ(KeyFormatOf(contents), "PuTTY") << contents;
    }
}

// Told by its first line only: a later line, or a version PuTTY does not
// write, is not this format.
TEST_F(PuttyKeyTest, IsToldByItsFirstLine) {
    const std::string kNoFormat = "No PEM body found in: " + KeyPath();
    const std::string kCases[] = {
        "keys\n" + PpkOf("PuTTY-User-Key-File-3: ssh-ed25519", "\n"),
        PpkOf("PuTTY-User-Key-File-1: ssh-ed25519", "\n"),
        PpkOf("PuTTY-User-Key-File-3 ssh-ed25519", "\n"),
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kNoFormat) << contents;
}

}  // namespace
}  // namespace pembake::test
