// Keys made by the openssl command line at test time, taken in by the real pembake.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

class OpensslKeysTest : public TempDirTest {
protected:
    void SetUp() override {
        if (std::string(OPENSSL_EXE).empty()) GTEST_SKIP() << "no openssl that this build can run";
    }

    // Writes name.key (private, PKCS#8), name.pem (public) and name.der (public, DER).
    void GenerateKey(const std::string& name, const std::vector<std::string>& algorithm) {
        std::vector<std::string> genpkey = {OPENSSL_EXE, "genpkey"};
        genpkey.insert(genpkey.end(), algorithm.begin(), algorithm.end());
        genpkey.insert(genpkey.end(), {"-out", name + ".key"});
        ASSERT_EQ(Run(genpkey).status, 0);
        ASSERT_EQ(Run({OPENSSL_EXE, "pkey", "-in", name + ".key", "-pubout", "-out", name + ".pem"})
                      .status,
                  0);
        ASSERT_EQ(Run({OPENSSL_EXE, "pkey", "-pubin", "-in", name + ".pem", "-outform", "DER",
                       "-out", name + ".der"})
                      .status,
                  0);
    }

    // The key's 32 raw bytes are the last ones of its SubjectPublicKeyInfo.
    std::string RawKeyHex(const std::string& name) const {
        const std::string der = ReadFile(At(name + ".der"));
        return HexOf(der.substr(der.size() - 32));
    }
};

TEST_F(OpensslKeysTest, EmbedsTheKeysThatOpensslWrote) {
    const std::vector<std::string> kNames = {"release", "staging", "nightly"};
    std::vector<std::string> args = {"keys.h"};
    for (const auto& name : kNames) {
        GenerateKey(name, {"-algorithm", "ed25519"});
        args.push_back(name + ".pem");
    }
    const RunResult result = RunPembake(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string header = ReadFile(At("keys.h"));
    for (const auto& name : kNames) {
        EXPECT_EQ(ReadFile(At(name + ".der")).size(), 44u);
        EXPECT_NE(header.find("inline constexpr std::string_view " + name + "_data = \"" +
                              RawKeyHex(name) + "\";\n"),
                  std::string::npos)
            << name;
    }
}

// The first PEM block is read whatever its label: a certificate or a request
// gives its subject's key, though another key signed it, and a bundle its
// first certificate's; so do their DER forms and a trusted certificate, and
// the text that openssl x509 -text prints before the block is no key.
TEST_F(OpensslKeysTest, ACertificateOrARequestGivesItsSubjectsKey) {
    GenerateKey("issuer", {"-algorithm", "ed25519"});
    GenerateKey("subject", {"-algorithm", "ed25519"});
    const std::vector<std::string> kCommands[] = {
        {OPENSSL_EXE, "req", "-new", "-x509", "-key", "issuer.key", "-subj", "/CN=issuer", "-out",
         "issuer.crt"},
        {OPENSSL_EXE, "req", "-new", "-key", "subject.key", "-subj", "/CN=subject", "-out",
         "subject.csr"},
        {OPENSSL_EXE, "x509", "-req", "-in", "subject.csr", "-CA", "issuer.crt", "-CAkey",
         "issuer.key", "-CAcreateserial", "-out", "subject.crt"},
        {OPENSSL_EXE, "x509", "-in", "subject.crt", "-outform", "DER", "-out", "subject_crt.der"},
        {OPENSSL_EXE, "req", "-in", "subject.csr", "-outform", "DER", "-out", "subject_csr.der"},
        {OPENSSL_EXE, "x509", "-in", "subject.crt", "-text", "-out", "text.crt"},
        {OPENSSL_EXE, "x509", "-in", "subject.crt", "-trustout", "-addtrust", "codeSigning", "-out",
         "trusted.crt"},
    };
    for (const auto& command : kCommands) {
        const RunResult made = Run(command);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    WriteFile(At("bundle.crt"), ReadFile(At("subject.crt")) + ReadFile(At("issuer.crt")));
    const struct {
        std::string file;
        std::string name;
        std::string key;
    } kCases[] = {
        {"issuer.crt", "issuer", "issuer"},
        {"subject.csr", "subject", "subject"},
        {"subject.crt", "subject", "subject"},
        {"bundle.crt", "bundle", "subject"},
        {"subject_crt.der", "subject_crt", "subject"},
        {"subject_csr.der", "subject_csr", "subject"},
        {"text.crt", "text", "subject"},
        {"trusted.crt", "trusted", "subject"},
    };
    for (const auto& c : kCases) {
        const RunResult result = RunPembake({"keys.h", c.file});
        ASSERT_EQ(result.status, 0) << c.file << ": " << result.err;
        EXPECT_NE(ReadFile(At("keys.h")).find(ConstantLine(c.name, RawKeyHex(c.key))),
                  std::string::npos)
            << c.file;
    }
}

TEST_F(OpensslKeysTest, RefusesThePrivateKeyFile) {
    GenerateKey("signer", {"-algorithm", "ed25519"});
    WriteFile(At("keys.h"), "old\n");
    const RunResult result = RunPembake({"keys.h", "signer.key"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: signer.key: private key PEM is not supported.\n"
              "  Extract the public key first, e.g.:\n"
              "  openssl pkey -in signer.key -pubout -out public.pem\n");
    EXPECT_EQ(ReadFile(At("keys.h")), "old\n");
}

TEST_F(OpensslKeysTest, RefusesOtherKindsOfPublicKey) {
    const struct {
        std::string name;
        std::vector<std::string> algorithm;
    } kCases[] = {
        {"rsa", {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"}},
        {"ec", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}},
        {"x25519", {"-algorithm", "X25519"}},
        {"ed448", {"-algorithm", "ED448"}},
    };
    for (const auto& c : kCases) {
        GenerateKey(c.name, c.algorithm);
        const RunResult result = RunPembake({"keys.h", c.name + ".pem"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: " + c.name + ".pem: Ed25519 public key pattern not found in DER\n");
    }
}

}  // namespace
}  // namespace pembake::test
