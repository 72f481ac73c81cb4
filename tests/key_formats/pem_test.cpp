#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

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

// Only the key that the DER's structure holds is read; everything else says
// what the DER is.
TEST(ExtractEd25519PublicKey, ReadsTheStructureNotAMarker) {
    const std::string kNotFound = "k.der: Ed25519 public key pattern not found in DER";
    const auto malformed = [](const std::string& what) {
        return "k.der: malformed DER (" + what + ")";
    };
    const struct {
        std::string derHex;
        std::string result;
    } kCases[] = {
        {kSpkiPrefixHex + kFixtureKeyHex, kFixtureKeyHex},
        {"", malformed("truncated element")},
        {"06032b6570032100" + kFixtureKeyHex, malformed("not a SEQUENCE")},
        {kSpkiPrefixHex + kFixtureKeyHex + "0102", malformed("data after the outer SEQUENCE")},
        {"ffee" + kSpkiPrefixHex + kFixtureKeyHex, malformed("multi-byte tag")},
        {"30812a300506032b6570032100" + kFixtureKeyHex,
         malformed("length not in its shortest form")},
        {"3080300506032b6570032100" + kFixtureKeyHex + "0000", malformed("indefinite length")},
        {"302b300506032b6570032100" + kFixtureKeyHex, malformed("length past the end of the data")},
        {"302a300506032b6570032000" + kFixtureKeyHex, malformed("truncated element")},
        {"302a300506032b6570032101" + kFixtureKeyHex,
         malformed("Ed25519 key that is not a BIT STRING of 32 bytes")},
        {"302c300706032b65700500032100" + kFixtureKeyHex, malformed("Ed25519 key with parameters")},
        {"302a300506032b6571032100" + kFixtureKeyHex, kNotFound},
        {"3000", kNotFound},
        {"302e020100300506032b657004220420" + kFixtureKeyHex,
         "k.der: private key PEM is not supported.\n  Extract the public key first, e.g.:\n"
         "  openssl pkey -in k.der -pubout -out public.pem"},
    };
    for (const auto& c : kCases) {
        std::string result;
        try {
            result = ToHex(ExtractEd25519PublicKey(BytesFromHex(c.derHex), "k.der"));
        } catch (const std::runtime_error& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.result) << "DER: " << c.derHex;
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
    const std::string kDer = test::DerOf(test::kFixtureKeyBytes);
    // 60 characters: the 12 bytes before the key are its first 16.
    const std::string kBody = test::Base64(kDer);
    const struct {
        std::string contents;
        std::string expectedDer;
    } kCases[] = {
        {kFixtureKeyPem, kDer},
        {"-----BEGIN PUBLIC KEY-----\r\n" + kBody.substr(0, 16) + "\r\n" + kBody.substr(16) +
             "\r\n-----END PUBLIC KEY-----\r\n",
         kDer},
        {"comment line\n\n-----BEGIN\n" + kFixtureKeyPem, kDer},
        {"-----BEGIN X-----\nTWFu\n-----BEGIN Y-----\nTWFu\n-----END X-----\n", "ManMan"},
        {"-----BEGIN X-----\nTWFu\n-----END X-----\n-----BEGIN Y-----\nAAAA\n-----END Y-----\n",
         "Man"},
        // Blanks, tabs and carriage returns are no part of the Base64.
        {"-----BEGIN X-----\n  TW Fu\t\n\nTWE=\r\r\n-----END X-----\n", "ManMa"},
        {"-----BEGIN X-----\nTW\nE=\n-----END X-----\n", "Ma"},
        {"-----BEGIN private key-----\nTWFu\n-----END private key-----\n", "Man"},
        // A line longer than two reads, and a byte order mark.
        {"-----BEGIN X-----\n" + std::string(10000, 'A') + "TWFu\n-----END X-----\n",
         std::string(7500, '\0') + "Man"},
        {"\xEF\xBB\xBF" + kFixtureKeyPem, kDer},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReadPemDer(PemFile(c.contents)),
                  DerBytes(c.expectedDer.begin(), c.expectedDer.end()))
            << "file: " << c.contents;
    }
}

// A changed character must not change the key: the body is Base64 as RFC 4648
// has it, and the message names the line that breaks it.
TEST_F(ReadPemDerTest, RefusesMalformedBase64AtItsLine) {
    const struct {
        std::string contents;
        int line;
    } kCases[] = {
        {"-----BEGIN X-----\n-----BEGINTWFu\n-----END X-----\n", 2},
        {"-----BEGIN \n: -\n-----END X-----\n", 2},
        {"# c\n-----BEGIN X-----\nTWFu\nTW\x1a"
         "Fu\n-----END X-----\n",
         4},
        {"-----BEGIN X-----\nTWFu\nTW-u\n-----END X-----\n", 3},
        {"-----BEGIN X-----\nTWE=\nTWFu\n-----END X-----\n", 3},
        {"-----BEGIN X-----\nTW==\n=\n-----END X-----\n", 3},
        {"-----BEGIN X-----\nTWFu\xC3\xA9\n-----END X-----\n", 2},
        // The length and the spare bits show at the last line of Base64.
        {"-----BEGIN X-----\nTWFu\nTWE\n\n-----END X-----\n", 3},
        {"-----BEGIN X-----\nTWFuT\n-----END X-----\n", 2},
        {"-----BEGIN X-----\nTWF=\n-----END X-----\n", 2},
    };
    const std::string path = At("key.pem").string();
    for (const auto& c : kCases) {
        EXPECT_EQ(FailureOf(PemFile(c.contents)),
                  path + ": malformed Base64 in the PEM body on line " + std::to_string(c.line))
            << "file: " << c.contents;
    }
}

TEST_F(ReadPemDerTest, RefusesABodyWithoutItsEndLine) {
    const std::string kBody = test::Base64(test::DerOf(test::kFixtureKeyBytes));
    const std::string path = At("key.pem").string();
    for (const std::string& contents :
         {"-----BEGIN PUBLIC KEY-----\n" + kBody, "-----BEGIN PUBLIC KEY-----\n" + kBody + "\n"}) {
        EXPECT_EQ(FailureOf(PemFile(contents)), path + ": no END line after the PEM body");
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
    EXPECT_EQ(Read("Public-Key: (256 bit)\n# made by hand\n\n" + kFixtureKeyPem), kFixtureKeyHex);
}

// openssl x509 -trustout puts the trust settings, one SEQUENCE, after the
// certificate; only that label allows them.
TEST_F(PemKeyTest, ATrustedCertificateIsFollowedByOneSequence) {
    const std::string der = test::DerOf(test::kFixtureKeyBytes);
    const auto pem = [](const std::string& label, const std::string& body) {
        return "-----BEGIN " + label + "-----\n" + test::Base64(body) + "\n-----END " + label +
               "-----\n";
    };
    const std::string kTrusted = "TRUSTED CERTIFICATE";
    const struct {
        std::string contents;
        std::string result;
    } kCases[] = {
        {pem(kTrusted, der + test::BytesOfHex("300a06082b06010505070303")), kFixtureKeyHex},
        {pem(kTrusted, der + test::BytesOfHex("0400")),
         KeyPath() + ": malformed DER (trust settings that are not one SEQUENCE)"},
        {pem(kTrusted, der + test::BytesOfHex("30003000")),
         KeyPath() + ": malformed DER (trust settings that are not one SEQUENCE)"},
        {pem(kTrusted, der), KeyPath() + ": malformed DER (truncated element)"},
        {pem("CERTIFICATE", der + test::BytesOfHex("3000")),
         KeyPath() + ": malformed DER (data after the outer SEQUENCE)"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.result) << c.contents;
}

// cat id.pub other.pem > id.pub: the key that the first format's own tools
// read is not the PEM's, so the file holds two.
TEST_F(PemKeyTest, AKeyOfAnotherFormatBeforeTheBlockIsASecondKey) {
    const std::string& key = test::kOtherKeyBytes;
    const std::string kBefore[] = {
        test::OpenSshLineOf(key) + " me@host\n",
        "restrict " + test::OpenSshLineOf(key) + "\n",
        test::SignatureToolFileOf(key, "minisign public key 0807060504030201"),
        test::SignatureToolFileOf(key, "signify public key"),
        test::Base64(test::SignatureToolFileOf(key, "minisign public key 0807060504030201")) + "\n",
        "---- BEGIN SSH2 PUBLIC KEY ----\n" + test::Base64(test::OpenSshBlobOf(key)) +
            "\n---- END SSH2 PUBLIC KEY ----\n",
        "{\"kty\":\"OKP\",\"crv\":\"Ed25519\",\"x\":\"" + test::UrlSafeBase64(key).substr(0, 43) +
            "\"}\n",
        "k4.public." + test::UrlSafeBase64(key).substr(0, 43) + "\n",
        test::HexOf(key) + "\n",
        test::Base64(key) + "\n",
    };
    for (const auto& before : kBefore) {
        EXPECT_EQ(Read(before + kFixtureKeyPem),
                  KeyPath() + ": holds more than one key; give each key a file of its own")
            << before;
    }
}

}  // namespace
}  // namespace pembake
