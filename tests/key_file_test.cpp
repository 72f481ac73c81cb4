// Runs the built pembake as a real process on key files that test how it
// reads them: how much it takes in, where it stops, and how fast.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "test_support.h"

namespace pembake::test {
namespace {

constexpr std::size_t k64MiB = 64 * 1024 * 1024;

// How long the call took, in milliseconds, for a message that reads well.
template <typename Call>
long long MillisecondsFor(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// The key after comment lines that bring the file to size bytes. Reading
// stops at the END line, so the key comes last for every byte to count.
std::string KeyAfterComments(std::size_t size) {
    std::string text(size - kFixtureKeyPem.size(), '#');
    for (std::size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
    text.back() = '\n';
    return text + kFixtureKeyPem;
}

class KeyFileTest : public TempDirTest {};

TEST_F(KeyFileTest, AKeyFileOfUpTo64MiBIsRead) {
    WriteFile(At("largest.pem"), KeyAfterComments(k64MiB));
    ASSERT_EQ(std::filesystem::file_size(At("largest.pem")), 67108864u);
    const RunResult read = RunPembake({"keys.h", "largest.pem"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
    EXPECT_NE(ReadFile(At("keys.h")).find(ConstantLine("largest", kFixtureKeyHex)),
              std::string::npos);

    WriteFile(At("larger.pem"), KeyAfterComments(k64MiB + 1));
    const RunResult refused = RunPembake({"larger.h", "larger.pem"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: larger.pem: key file larger than 64 MiB\n");
    EXPECT_FALSE(std::filesystem::exists(At("larger.h")));
}

// The limit counts what is read, and a PEM file is read up to its END line.
TEST_F(KeyFileTest, WhatFollowsTheEndLineIsNotCounted) {
    WriteFile(At("first.pem"), kFixtureKeyPem + std::string(k64MiB, '#'));
    const RunResult read = RunPembake({"keys.h", "first.pem"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
    EXPECT_NE(ReadFile(At("keys.h")).find(ConstantLine("first", kFixtureKeyHex)),
              std::string::npos);
}

TEST_F(KeyFileTest, ReadingStopsAtAPrivateKeysBeginLine) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO, which Windows does not have";
#else
    // The writer sends the BEGIN line, then holds the FIFO open without writing.
    ASSERT_EQ(mkfifo(At("signer.pem").c_str(), 0600), 0);
    std::thread writer([this] {
        std::ofstream out(At("signer.pem"));
        out << "-----BEGIN PRIVATE KEY-----\n" << std::flush;
        std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    RunResult result;
    const long long milliseconds = MillisecondsFor([&] {
        result = RunPembake({"keys.h", "signer.pem"});
    });
    writer.join();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + PrivateKeyMessage("signer.pem") + "\n");
    EXPECT_LT(milliseconds, 2000);
    EXPECT_FALSE(std::filesystem::exists(At("keys.h")));
#endif
}

// DER may hold any bytes, a line that would stop a PEM file's reading too: a
// certificate whose subject holds "\n-----END \n", sent through a FIFO in two
// pieces, is read whole.
TEST_F(KeyFileTest, DerIsReadWholeWhateverLinesItHolds) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO, which Windows does not have";
#else
    if (std::string(OPENSSL_EXE).empty()) GTEST_SKIP() << "no openssl that this build can run";
    const std::vector<std::string> kCommands[] = {
        {OPENSSL_EXE, "genpkey", "-algorithm", "ed25519", "-out", "signer.key"},
        {OPENSSL_EXE, "pkey", "-in", "signer.key", "-pubout", "-outform", "DER", "-out",
         "signer.der"},
        {OPENSSL_EXE, "req", "-new", "-x509", "-key", "signer.key", "-subj", "/CN=a\n-----END \nb",
         "-outform", "DER", "-out", "signer.crt"},
    };
    for (const auto& command : kCommands) ASSERT_EQ(Run(command).status, 0);
    const std::string certificate = ReadFile(At("signer.crt"));
    const std::size_t endLine = certificate.find("\n-----END \n");
    ASSERT_NE(endLine, std::string::npos);
    ASSERT_EQ(mkfifo(At("fifo.crt").c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream out(At("fifo.crt"), std::ios::binary);
        out << certificate.substr(0, endLine + 12) << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        out << certificate.substr(endLine + 12);
    });
    const RunResult result = RunPembake({"keys.h", "fifo.crt"});
    writer.join();
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string der = ReadFile(At("signer.der"));
    EXPECT_NE(ReadFile(At("keys.h")).find(ConstantLine("fifo", HexOf(der.substr(der.size() - 32)))),
              std::string::npos);
#endif
}

// A file without line ends, read to the limit. A scan that looks again at
// the bytes read so far on each read takes over 20 s; a linear one takes
// 0.2 s under the sanitizers, and under 2 s on a heavily loaded machine.
TEST_F(KeyFileTest, AnEndlessFileIsRefusedAt64MiBInLinearTime) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/zero, which Windows does not have";
#else
    RunResult result;
    const long long milliseconds = MillisecondsFor([&] {
        result = RunPembake({"keys.h", "/dev/zero"});
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: /dev/zero: key file larger than 64 MiB\n");
    EXPECT_LT(milliseconds, 5000);
    EXPECT_FALSE(std::filesystem::exists(At("keys.h")));
#endif
}

}  // namespace
}  // namespace pembake::test
