// Files that hold no usable public key, run through the real pembake.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

using namespace std::string_literals;

const std::string kBegin = "-----BEGIN PUBLIC KEY-----\n";
const std::string kEnd = "-----END PUBLIC KEY-----\n";

// The same bytes on every run and platform.
std::string PseudoRandomBytes(std::size_t count) {
    std::string bytes;
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes += static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// Base64 text without padding, in 64-character lines.
std::string Base64Lines(std::size_t lineCount) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string bytes = PseudoRandomBytes(lineCount * 64);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kAlphabet[static_cast<unsigned char>(bytes[i]) % 64];
        if (i % 64 == 63) text += '\n';
    }
    return text;
}

class BadInputTest : public TempDirTest {};

TEST_F(BadInputTest, EachGetsItsMessageAndLeavesTheOutputAlone) {
    const std::string kNoBody = "No PEM body found in: ";
    const std::string kNoKey = ": Ed25519 public key pattern not found in DER";
    const struct {
        std::string file;
        std::string contents;
        std::string message;
    } kCases[] = {
        {"garbage.bin", PseudoRandomBytes(64 * 1024), kNoBody + "garbage.bin"},
        {"nul-bytes.pem", kBegin + std::string(3, '\0') + "\n" + kEnd,
         "nul-bytes.pem: malformed Base64 in the PEM body on line 2"},
        {"bare-cr.pem", kBegin + "\r\r\n" + kEnd, kNoBody + "bare-cr.pem"},
        {"nul-begin.pem", "-----BEGIN PRIVATE\0 KEY-----\n"s + kEnd,
         PrivateKeyMessage("nul-begin.pem")},
        {"long-line.pem", kBegin + std::string(4 << 20, 'A') + "\n" + kEnd,
         "long-line.pem: malformed DER (not a SEQUENCE)"},
        {"long-text.txt", std::string(4 << 20, 'x'), kNoBody + "long-text.txt"},
        {"big-body.pem", kBegin + Base64Lines(100000) + kEnd,
         "big-body.pem: malformed DER (length too long)"},
        {"notes.txt", "These are not the keys you are looking for.\n", kNoBody + "notes.txt"},
        {"rsa.pem", ReadFile(SourcePath("tests/data/rsa_public.pem")), "rsa.pem" + kNoKey},
        {"ec.pem", ReadFile(SourcePath("tests/data/ec_public.pem")), "ec.pem" + kNoKey},
        {"cert.pem", ReadFile(SourcePath("tests/data/ec_certificate.pem")), "cert.pem" + kNoKey},
    };
    for (const auto& c : kCases) {
        WriteFile(At(c.file), c.contents);
        WriteFile(At("keys.h"), kOldOutput);
        const RunResult result = RunPembake({"keys.h", c.file});
        EXPECT_EQ(result.status, 1) << c.file;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: " + c.message + "\n");
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput) << c.file;
    }
}

TEST_F(BadInputTest, EveryPrivateKeyLabelIsRefused) {
    const std::string kLabels[] = {
        "PRIVATE KEY",     "ENCRYPTED PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY",
        "DSA PRIVATE KEY", "ANY PRIVATE KEY",       "PRIVATE",
    };
    for (const auto& label : kLabels) {
        WriteFile(At("key.pem"), "-----BEGIN " + label +
                                     "-----\nMC4CAQAwBQYDK2VwBCIEIE6x\n-----END " + label +
                                     "-----\n");
        WriteFile(At("keys.h"), kOldOutput);
        const RunResult result = RunPembake({"keys.h", "key.pem"});
        EXPECT_EQ(result.status, 1) << label;
        EXPECT_EQ(result.err, "Error: " + PrivateKeyMessage("key.pem") + "\n");
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput) << label;
    }
}

// The key's DER at the end of a body of several megabytes of other bytes is
// no key that openssl reads, and none that pembake takes.
TEST_F(BadInputTest, AKeyAfterAMultiMegabyteBodyIsRefused) {
    const std::string body = Base64Lines(100000) + Base64(DerOf(kFixtureKeyBytes)) + "\n";
    WriteFile(At("big.pem"), kBegin + body + kEnd);
    const RunResult result = RunPembake({"keys.h", "big.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: big.pem: malformed DER (length too long)\n");
}

// The key of P + (0, -1) = (-x, -y): y becomes 2^255 - 19 - y and x's sign
// flips. (0, -1) has order 2, so the sum is a point of order 2L: on the curve,
// not of small order, and outside the prime-order subgroup.
std::string PlusPointOfOrderTwo(const std::string& keyBytes) {
    static const std::string kP = BytesOfHex("ed" + std::string(60, 'f') + "7f");
    std::string sum(32, '\0');
    int borrow = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const int y = static_cast<unsigned char>(keyBytes[i]) & (i == 31 ? 0x7F : 0xFF);
        const int difference = static_cast<unsigned char>(kP[i]) - y - borrow;
        borrow = difference < 0;
        sum[i] = static_cast<char>(difference + 256 * borrow);
    }
    sum[31] = static_cast<char>(sum[31] | (~keyBytes[31] & 0x80));
    return sum;
}

// Every format that pembake reads, from a key's 32 bytes.
using Encoder = std::string (*)(const std::string&);
const struct {
    const char* file;
    Encoder encode;
} kFormats[] = {
    {"key.pem", PemOf},
    {"key.der", DerOf},
    {"key.pub", [](const std::string& key) { return OpenSshLineOf(key) + " me@host\n"; }},
    {"signify.pub",
     [](const std::string& key) { return SignatureToolFileOf(key, "signify public key"); }},
    {"minisign.pub",
     [](const std::string& key) {
         return SignatureToolFileOf(key, "minisign public key 0807060504030201");
     }},
    {"blob.pub", [](const std::string& key) { return Base64(SignatureToolBlobOf(key)); }},
    {"key.hex", HexOf},
    {"key.b64", Base64},
    {"key.b64url", UrlSafeBase64},
};

// Each rule of the key check, in every format, through the tool.
TEST_F(BadInputTest, EveryFormatsKeyIsChecked) {
    const std::string kNonCanonical = ": not a valid Ed25519 public key (non-canonical encoding)";
    const std::string kSmallOrder =
        ": weak Ed25519 public key (a point of small order), under which signatures can be forged";
    const struct {
        std::string keyHex;
        std::string message;
    } kCases[] = {
        // y = 2^255 - 19, and x = 0 with the sign bit set.
        {"ed" + std::string(60, 'f') + "7f", kNonCanonical},
        {"01" + std::string(60, '0') + "80", kNonCanonical},
        {"02" + std::string(62, '0'),
         ": not a valid Ed25519 public key (not a point on the curve)"},
        {std::string(64, '0'), kSmallOrder},
        {"01" + std::string(62, '0'), kSmallOrder},
        {HexOf(PlusPointOfOrderTwo(kFixtureKeyBytes)),
         ": not a valid Ed25519 public key (not in the prime-order subgroup)"},
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
         ": published test key (RFC 8032 TEST 1): anyone can sign with it (--allow-test-keys "
         "accepts it in a test build)"},
        {"3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29",
         ": published test key (all-zero seed): anyone can sign with it (--allow-test-keys "
         "accepts it in a test build)"},
    };
    WriteFile(At("good.pem"), kFixtureKeyPem);
    for (const auto& format : kFormats) {
        for (const auto& c : kCases) {
            WriteFile(At(format.file), format.encode(BytesOfHex(c.keyHex)));
            WriteFile(At("keys.h"), kOldOutput);
            const RunResult result = RunPembake({"keys.h", "good.pem", format.file, "good.pem"});
            EXPECT_EQ(result.status, 1) << format.file << " " << c.keyHex;
            EXPECT_EQ(result.err, "Error: " + std::string(format.file) + c.message + "\n");
            EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
        }
    }
}

// --allow-test-keys lets a published test key in, and nothing else.
TEST_F(BadInputTest, AllowTestKeysAcceptsOnlyTheTestKeys) {
    const std::string kTestKeyHex =
        "19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1";
    WriteFile(At("example.pem"), PemOf(BytesOfHex(kTestKeyHex)));
    WriteFile(At("identity.hex"), "01" + std::string(62, '0'));
    const RunResult refused = RunPembake({"keys.h", "example.pem"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Error: example.pem: published test key (RFC 8410 example): anyone can sign with it "
              "(--allow-test-keys accepts it in a test build)\n");

    const RunResult allowed =
        RunPembake({"--allow-test-keys", "--namespace", "test_keys", "keys.h", "example.pem"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_NE(ReadFile(At("keys.h")).find(ConstantLine("example", kTestKeyHex)), std::string::npos);

    const RunResult weak = RunPembake({"--allow-test-keys", "weak.h", "identity.hex"});
    EXPECT_EQ(weak.status, 1);
    EXPECT_EQ(weak.err,
              "Error: identity.hex: weak Ed25519 public key (a point of small order), under which "
              "signatures can be forged\n");
}

}  // namespace
}  // namespace pembake::test
