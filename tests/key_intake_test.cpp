#include "key_intake.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake {
namespace {

using test::kCountingKeyHex;
using test::kCountingKeyPem;

DerBytes Bytes(const std::string& text) { return DerBytes(text.begin(), text.end()); }

DerBytes BytesFromHex(const std::string& hex) {
    DerBytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

const std::string kSpkiPrefixHex = "302a300506032b6570032100";
const std::string kMarkerHex = "06032b6570032100";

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

TEST(ExtractEd25519PublicKey, FindsTheKeyAfterTheFirstMarker) {
    const struct {
        std::string derHex;
        std::string keyHex;
    } kCases[] = {
        {kSpkiPrefixHex + kCountingKeyHex, kCountingKeyHex},
        {kMarkerHex + kCountingKeyHex, kCountingKeyHex},
        {"ffee" + kMarkerHex + kCountingKeyHex + "0102", kCountingKeyHex},
        {kMarkerHex + std::string(64, 'a') + kMarkerHex + std::string(64, 'b'),
         std::string(64, 'a')},
        {kMarkerHex + kMarkerHex + std::string(64, 'c'), kMarkerHex + std::string(48, 'c')},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ToHex(ExtractEd25519PublicKey(BytesFromHex(c.derHex), "k.pem")), c.keyHex)
            << "DER: " << c.derHex;
    }
}

TEST(ExtractEd25519PublicKey, FailsWithoutMarkerAndThirtyTwoBytes) {
    const std::string kCases[] = {
        "",
        kMarkerHex,
        kMarkerHex + std::string(62, '1'),
        kSpkiPrefixHex + std::string(62, '1'),
        "302a300506032b6571032100" + kCountingKeyHex,
        "302a300506032b6570032000" + kCountingKeyHex,
        "302a300506032b6570032101" + kCountingKeyHex,
        std::string(200, '0'),
    };
    for (const auto& derHex : kCases) {
        try {
            ExtractEd25519PublicKey(BytesFromHex(derHex), "dir/k.pem");
            ADD_FAILURE() << "no failure for DER: " << derHex;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "dir/k.pem: Ed25519 public key pattern not found in DER");
        }
    }
}

TEST(ToHex, SpellsLowercaseHighNibbleFirst) {
    Ed25519PublicKey key{};
    EXPECT_EQ(ToHex(key), std::string(64, '0'));
    key.fill(0xFF);
    EXPECT_EQ(ToHex(key), std::string(64, 'f'));
    key.fill(0xA5);
    std::string a5;
    for (std::size_t i = 0; i < key.size(); ++i) a5 += "a5";
    EXPECT_EQ(ToHex(key), a5);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ToHex(key), kCountingKeyHex);
}

class ReadPemDerTest : public test::TempDirTest {
protected:
    std::string PemFile(const std::string& contents) const {
        const auto path = At("key.pem").string();
        test::WriteFile(path, contents);
        return path;
    }

    std::string FailureOf(const std::string& path) const {
        try {
            ReadPemDer(path);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no failure)";
    }
};

TEST_F(ReadPemDerTest, JoinsTheBodyOfTheFirstBlock) {
    const std::string kBody = "MCowBQYDK2VwAyEAAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
    const struct {
        std::string contents;
        std::string expectedBody;
    } kCases[] = {
        {kCountingKeyPem, kBody},
        {"-----BEGIN PUBLIC "
         "KEY-----\r\nMCowBQYDK2VwAyEA\r\nAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\r\n"
         "-----END PUBLIC KEY-----\r\n",
         kBody},
        {"comment line\n\n-----BEGIN\n" + kCountingKeyPem, kBody},
        {"-----BEGIN PUBLIC KEY-----\n" + kBody, kBody},
        {"-----BEGIN PUBLIC KEY-----\n" + kBody + "\n", kBody},
        {"-----BEGIN X-----\nTWFu\n-----BEGIN Y-----\nTWFu\n-----END X-----\n", "TWFuTWFu"},
        {"-----BEGIN X-----\nTWFu\n-----END X-----\n-----BEGIN Y-----\nAAAA\n-----END Y-----\n",
         "TWFu"},
        {"-----BEGIN X-----\n-----BEGINTWFu\n-----END\n -----END X\n\t-----END X\n",
         "-----BEGINTWFu-----END -----END X\t-----END X"},
        {"-----BEGIN X-----\n  TW Fu\t\n\nTWFu\r\r\n-----END X-----\n", "  TW Fu\tTWFu\r"},
        {"-----BEGIN private key-----\nTWFu\n-----END private key-----\n", "TWFu"},
        {"-----BEGIN \n: -\n", ": -"},
        // A line longer than two reads, a byte order mark, and a Ctrl-Z, which
        // only a text-mode read would take for the end of the file.
        {"-----BEGIN X-----\n" + std::string(10000, 'A') + "TWFu\n-----END X-----\n",
         std::string(10000, 'A') + "TWFu"},
        {"\xEF\xBB\xBF" + kCountingKeyPem, kBody},
        {"-----BEGIN X-----\nTW\x1a"
         "Fu\n-----END X-----\n",
         "TW\x1a"
         "Fu"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReadPemDer(PemFile(c.contents)), DecodeBase64(c.expectedBody))
            << "file: " << c.contents;
    }
}

TEST_F(ReadPemDerTest, RefusesEveryBeginLineThatSaysPrivate) {
    const std::string kCases[] = {
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----\n",
        "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMC4CAQAw\n",
        "-----BEGIN RSA PRIVATE KEY-----\nMC4CAQAw\n",
        "-----BEGIN XPRIVATEX\n",
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----\n" + kCountingKeyPem,
        "-----BEGIN PUBLIC KEY-----\nMCowBQYD\n-----BEGIN PRIVATE KEY-----\n",
    };
    const std::string path = At("key.pem").string();
    const std::string expected = test::PrivateKeyMessage(path);
    for (const auto& contents : kCases) {
        EXPECT_EQ(FailureOf(PemFile(contents)), expected) << "file: " << contents;
    }
}

TEST_F(ReadPemDerTest, FailsWhenThereIsNoBody) {
    const std::string kCases[] = {
        "",
        "\n\n",
        "MCowBQYDK2VwAyEAAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n",
        "-----END PUBLIC KEY-----\n" + kCountingKeyPem,
        "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n",
        "-----BEGIN PUBLIC KEY-----\n\n\r\n-----END PUBLIC KEY-----\n",
        "-----BEGIN PUBLIC KEY-----",
        " -----BEGIN PUBLIC KEY-----\nTWFu\n",
    };
    const std::string path = At("key.pem").string();
    for (const auto& contents : kCases) {
        EXPECT_EQ(FailureOf(PemFile(contents)), "No PEM body found in: " + path)
            << "file: " << contents;
    }
}

TEST_F(ReadPemDerTest, FailsWhenTheFileCannotBeRead) {
    const std::string missing = At("missing.pem").string();
    EXPECT_EQ(FailureOf(missing), "Cannot open: " + missing);
    const std::string folder = At("").string();
    EXPECT_EQ(FailureOf(folder), "Cannot open: " + folder);
}

std::string CountingKeyBytes() {
    std::string bytes;
    for (char c = 0; c < 32; ++c) bytes += c;
    return bytes;
}

class ReadPublicKeyTest : public test::TempDirTest {
protected:
    // The key's hex, or the failure's message.
    std::string Read(const std::string& contents) const {
        const auto path = At("key").string();
        test::WriteFile(path, contents);
        return ReadFrom(path);
    }

    std::string ReadFrom(const std::string& path) const {
        try {
            return ToHex(ReadPublicKey(path));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }
};

// The counting key (bytes 0x00 to 0x1f) in every format, strictly parsed
// where the format is strict.
TEST_F(ReadPublicKeyTest, ReadsEachFormat) {
    const std::string kSshBlob =
        "AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";
    const std::string kSignifyBlob = "RWQBAgMEBQYHCAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";
    const std::string kBase64 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
    const std::string kCases[] = {
        std::string("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12) + CountingKeyBytes(),
        kCountingKeyPem,
        "\xEF\xBB\xBF" + kCountingKeyPem,
        "ssh-ed25519 " + kSshBlob + "\n",
        "ssh-ed25519\t" + kSshBlob + "  me@host \r\n",
        "\xEF\xBB\xBF# keys\n\n  # more\nssh-ed25519 " + kSshBlob,
        "untrusted comment: signify public key\n" + kSignifyBlob + "\n",
        "untrusted comment: minisign public key 0807060504030201\r\n" + kSignifyBlob + "\r\n",
        kSignifyBlob,
        kCountingKeyHex,
        "\n  000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f \t\n\n",
        kBase64,
        kBase64.substr(0, 43) + "\r\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kCountingKeyHex) << contents;
    const std::string kHighKey = "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
    EXPECT_EQ(Read("4OHi4-Tl5ufo6err7O3u7_Dx8vP09fb3-Pn6-_z9_v8="), kHighKey);
    EXPECT_EQ(Read("4OHi4-Tl5ufo6err7O3u7_Dx8vP09fb3-Pn6-_z9_v8"), kHighKey);
}

TEST_F(ReadPublicKeyTest, ParsesTheNewFormatsStrictly) {
    const std::string kSshBlob =
        "AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";
    const std::string path = At("key").string();
    const std::string kNoKey = "No PEM body found in: " + path;
    const std::string kBadSsh = path + ": malformed ssh-ed25519 key";
    const std::string kBadSignify = path + ": malformed minisign or signify public key";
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
        {"ssh-dss AAAAB3NzaC1kc3M=", path + ": OpenSSH key of type ssh-dss, not ssh-ed25519"},
        {"untrusted comment: signify public key\n", kBadSignify},
        {"untrusted comment: signify public "
         "key\nRWQBAgMEBQYHCAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f\nmore\n",
         kBadSignify},
        {"untrusted comment: signify public "
         "key\nRXQBAgMEBQYHCAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f\n",
         kBadSignify},
        {"", kNoKey},
        {"\xEF\xBB\xBF \n\n", kNoKey},
        {std::string(63, 'a'), kNoKey},
        {std::string(65, 'a'), kNoKey},
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8==", kNoKey},
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=", kNoKey},
        {"AAEC AwQF", kNoKey},
        {"# only a comment\n", kNoKey},
        {std::string(128, '0'),
         path + ": raw key of 64 bytes: a libsodium secret key (seed and public key) or a "
                "signature, not a public key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

#ifndef _WIN32
TEST_F(ReadPublicKeyTest, AnEndlessFileIsRefusedAt64MiB) {
    EXPECT_EQ(ReadFrom("/dev/zero"), "/dev/zero: key file larger than 64 MiB");
}
#endif

}  // namespace
}  // namespace pembake
