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
        {"nul-bytes.pem", kBegin + std::string(3, '\0') + "\n" + kEnd, "nul-bytes.pem" + kNoKey},
        {"bare-cr.pem", kBegin + "\r\r\n" + kEnd, "bare-cr.pem" + kNoKey},
        {"nul-begin.pem", "-----BEGIN PRIVATE\0 KEY-----\n"s + kEnd,
         PrivateKeyMessage("nul-begin.pem")},
        {"long-line.pem", kBegin + std::string(4 << 20, 'A') + "\n" + kEnd,
         "long-line.pem" + kNoKey},
        {"long-text.txt", std::string(4 << 20, 'x'), kNoBody + "long-text.txt"},
        {"big-body.pem", kBegin + Base64Lines(100000) + kEnd, "big-body.pem" + kNoKey},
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

TEST_F(BadInputTest, AKeyAfterAMultiMegabyteBodyIsFound) {
    // The key's DER at the end of a body of several megabytes of other bytes.
    const std::string body = Base64Lines(100000) + Base64(DerOf(kFixtureKeyBytes)) + "\n";
    WriteFile(At("big.pem"), kBegin + body + kEnd);
    const RunResult result = RunPembake({"keys.h", "big.pem"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile(At("keys.h")).find("big_data = \"" + kFixtureKeyHex + "\";\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pembake::test
