// Runs the built pembake as a real process.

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

const std::string kUsage = "Usage: pembake <output.h> <key1.pem> [key2.pem ...]\n";
const std::string kOldOutput = "// an older header\n";

std::string ConstantLine(const std::string& name, const std::string& hex) {
    return "inline constexpr std::string_view " + name + "_data = \"" + hex + "\";\n";
}

std::string EntryLine(const std::string& name) {
    return "    DefaultKey{ \"" + name + "\", " + name + "_data },\n";
}

class CommandLineTest : public TempDirTest {};

TEST_F(CommandLineTest, FewerThanTwoArgumentsPrintUsage) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"out.h"}}) {
        const RunResult result = RunPembake(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kUsage);
        EXPECT_FALSE(std::filesystem::exists(At("out.h")));
    }
}

TEST_F(CommandLineTest, WritesTheHeaderForOneKey) {
    WriteFile(At("release.pem"), kCountingKeyPem);
    const RunResult result = RunPembake({"keys.h", "release.pem"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_EQ(header.size(), 469u);
    EXPECT_EQ(header.substr(187),
              ConstantLine("release", kCountingKeyHex) +
                  "\n"
                  "inline constexpr std::array<DefaultKey, 1> AllDefaultKeys = {{\n" +
                  EntryLine("release") +
                  "}};\n"
                  "\n"
                  "inline constexpr std::size_t AllDefaultKeysSize = 1;\n");
}

TEST_F(CommandLineTest, TheSampleKeysGiveTheGoldenHeader) {
    const RunResult result = RunPembake({"keys.h", SourcePath("examples/keys/release.pem"),
                                         SourcePath("examples/keys/staging.pem")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(At("keys.h")), ReadFile(SourcePath("tests/data/sample_keys.h")));
}

TEST_F(CommandLineTest, CrlfLineEndsGiveTheSameKey) {
    std::string crlf;
    for (const char c : kCountingKeyPem)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(At("lf.pem"), kCountingKeyPem);
    WriteFile(At("crlf.pem"), crlf);
    ASSERT_EQ(RunPembake({"lf.h", "lf.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"crlf.h", "crlf.pem"}).status, 0);
    EXPECT_NE(ReadFile(At("crlf.h")).find(ConstantLine("crlf", kCountingKeyHex)),
              std::string::npos);
    EXPECT_EQ(ReadFile(At("crlf.h")).size(), ReadFile(At("lf.h")).size() + 6);
}

TEST_F(CommandLineTest, ReplacesAnExistingOutput) {
    WriteFile(At("keys.h"), std::string(5000, 'x'));
    WriteFile(At("release.pem"), kCountingKeyPem);
    EXPECT_EQ(RunPembake({"keys.h", "release.pem"}).status, 0);
    EXPECT_EQ(ReadFile(At("keys.h")).size(), 469u);
}

TEST_F(CommandLineTest, NamesKeysAfterTheirFilesInCommandLineOrder) {
    std::filesystem::create_directories(At("keys"));
    std::filesystem::create_directories(At("dir.d"));
    // On Windows this is keys/beta.pem; elsewhere a file whose name holds a backslash.
    const std::vector<std::string> kPaths = {
        "keys/release.pem", "keys\\beta.pem", "a.b.pem", "noext", ".pem", "dir.d/key",
    };
    const std::vector<std::string> kNames = {"release", "beta", "a.b", "noext", "", "key"};
    std::vector<std::string> args = {"keys.h"};
    for (const auto& path : kPaths) {
        WriteFile(At(path), kCountingKeyPem);
        args.push_back(path);
    }
    ASSERT_EQ(RunPembake(args).status, 0);

    std::string constants;
    std::string entries;
    for (const auto& name : kNames) {
        constants += ConstantLine(name, kCountingKeyHex);
        entries += EntryLine(name);
    }
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_NE(header.find(constants + "\n"), std::string::npos) << header;
    EXPECT_NE(header.find("AllDefaultKeys = {{\n" + entries + "}};\n"), std::string::npos);
    EXPECT_NE(header.find("AllDefaultKeysSize = 6;\n"), std::string::npos);
}

TEST_F(CommandLineTest, TheSameKeyTwiceGivesTwoEntries) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    const RunResult result = RunPembake({"keys.h", "k.pem", "k.pem"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_NE(header.find(ConstantLine("k", kCountingKeyHex) + ConstantLine("k", kCountingKeyHex)),
              std::string::npos);
    EXPECT_NE(header.find(EntryLine("k") + EntryLine("k")), std::string::npos);
}

TEST_F(CommandLineTest, AnOutputPathEqualToAKeyPathIsReadFirst) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    ASSERT_EQ(RunPembake({"k.pem", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("k.pem"));
    EXPECT_EQ(header.size(), 451u);
    EXPECT_NE(header.find(ConstantLine("k", kCountingKeyHex)), std::string::npos);
}

TEST_F(CommandLineTest, EachKeyFailureIsReportedAndLeavesTheOutputAlone) {
    std::filesystem::create_directories(At("sub/folder.pem"));
    WriteFile(At("good.pem"), kCountingKeyPem);
    WriteFile(At("empty.pem"), "");
    WriteFile(At("private.pem"),
              "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----\n");
    WriteFile(At("nokey.pem"),
              "-----BEGIN PUBLIC KEY-----\nMCAwDQYJKoZIhvcNAQEBBQADDwAwDAIFAMKp\n-----END PUBLIC "
              "KEY-----\n");
    const struct {
        std::string keyPath;
        std::string message;
    } kCases[] = {
        {"./sub/missing.pem", "Cannot open: ./sub/missing.pem"},
        {"sub/folder.pem", "Cannot open: sub/folder.pem"},
        {"sub/../empty.pem", "No PEM body found in: sub/../empty.pem"},
        {"nokey.pem", "nokey.pem: Ed25519 public key pattern not found in DER"},
        {"private.pem",
         "private.pem: private key PEM is not supported.\n"
         "  Extract the public key first, e.g.:\n"
         "  openssl pkey -in private.pem -pubout -out public.pem"},
    };
    for (const auto& c : kCases) {
        WriteFile(At("keys.h"), kOldOutput);
        const RunResult result = RunPembake({"keys.h", "good.pem", c.keyPath, "good.pem"});
        EXPECT_EQ(result.status, 1) << c.keyPath;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: " + c.message + "\n");
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
    }
}

TEST_F(CommandLineTest, AFailedKeyLeavesNoOutputBehind) {
    WriteFile(At("empty.pem"), "");
    EXPECT_EQ(RunPembake({"keys.h", "empty.pem"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(At("keys.h")));
}

TEST_F(CommandLineTest, KeysAfterAFailedOneAreNeverOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO, which Windows does not have";
#else
    // Opening a FIFO with no writer blocks, so the run would hang if pembake opened it.
    WriteFile(At("first.pem"), kCountingKeyPem);
    WriteFile(At("second.pem"), "no PEM here\n");
    ASSERT_EQ(mkfifo(At("third.pem").c_str(), 0600), 0);
    WriteFile(At("keys.h"), kOldOutput);
    const RunResult result = RunPembake({"keys.h", "first.pem", "second.pem", "third.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: No PEM body found in: second.pem\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
#endif
}

TEST_F(CommandLineTest, ReadingStopsAtTheEndLineWithoutWaitingForMore) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO, which Windows does not have";
#else
    // The writer sends one PEM block, then holds the FIFO open without writing.
    ASSERT_EQ(mkfifo(At("k.pem").c_str(), 0600), 0);
    std::thread writer([this] {
        std::ofstream out(At("k.pem"));
        out << kCountingKeyPem << std::flush;
        std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunPembake({"keys.h", "k.pem"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    writer.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    EXPECT_EQ(ReadFile(At("keys.h")).size(), 451u);
#endif
}

TEST_F(CommandLineTest, AnOutputThatCannotBeOpenedIsAnError) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    const RunResult result = RunPembake({"no/such/dir/keys.h", "k.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: cannot write to no/such/dir/keys.h\n");
}

TEST_F(CommandLineTest, AFailedWriteIsAnError) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, which Windows does not have";
#else
    WriteFile(At("k.pem"), kCountingKeyPem);
    const RunResult result = RunPembake({"/dev/full", "k.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: cannot write to /dev/full\n");
#endif
}

}  // namespace
}  // namespace pembake::test
