#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base64.h"
#include "key_intake.h"
#include "test_support.h"

namespace pembake {
namespace {

using test::kFixtureKeyHex;
using test::kFixtureKeyPem;

DerBytes BytesFromHex(const std::string& hex) {
    DerBytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

const std::string kSpkiPrefixHex = "302a300506032b6570032100";
const std::string kMarkerHex = "06032b6570032100";

TEST(ExtractEd25519PublicKey, FindsTheKeyAfterTheFirstMarker) {
    const struct {
        std::string derHex;
        std::string keyHex;
    } kCases[] = {
        {kSpkiPrefixHex + kFixtureKeyHex, kFixtureKeyHex},
        {kMarkerHex + kFixtureKeyHex, kFixtureKeyHex},
        {"ffee" + kMarkerHex + kFixtureKeyHex + "0102", kFixtureKeyHex},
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
        "302a300506032b6571032100" + kFixtureKeyHex,
        "302a300506032b6570032000" + kFixtureKeyHex,
        "302a300506032b6570032101" + kFixtureKeyHex,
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
    // 60 characters: the 12 bytes before the key are its first 16.
    const std::string kBody = test::Base64(test::DerOf(test::kFixtureKeyBytes));
    const struct {
        std::string contents;
        std::string expectedBody;
    } kCases[] = {
        {kFixtureKeyPem, kBody},
        {"-----BEGIN PUBLIC KEY-----\r\n" + kBody.substr(0, 16) + "\r\n" + kBody.substr(16) +
             "\r\n-----END PUBLIC KEY-----\r\n",
         kBody},
        {"comment line\n\n-----BEGIN\n" + kFixtureKeyPem, kBody},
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
        {"\xEF\xBB\xBF" + kFixtureKeyPem, kBody},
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
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----\n" + kFixtureKeyPem,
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
        test::Base64(test::DerOf(test::kFixtureKeyBytes)) + "\n",
        "-----END PUBLIC KEY-----\n" + kFixtureKeyPem,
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

using PemKeyTest = test::KeyFileTest;

TEST_F(PemKeyTest, ReadsTheFirstBlock) {
    EXPECT_EQ(Read(kFixtureKeyPem), kFixtureKeyHex);
    EXPECT_EQ(Read("\xEF\xBB\xBF" + kFixtureKeyPem), kFixtureKeyHex);
}

}  // namespace
}  // namespace pembake
