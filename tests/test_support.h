#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pembake::test {

// A PEM public key whose 32 key bytes are 0x00, 0x01, ..., 0x1f.
inline const std::string kCountingKeyPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n"
    "-----END PUBLIC KEY-----\n";
inline const std::string kCountingKeyHex =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// A header that pembake did not write, as an old output.
inline const std::string kOldOutput = "// an older header\n";

// A key's constant line and its AllDefaultKeys entry line in the header.
std::string ConstantLine(const std::string& name, const std::string& hex);
std::string EntryLine(const std::string& name);

// The intake's message for a private key file.
std::string PrivateKeyMessage(const std::string& path);

// Standard output and error come with "\n" line ends on every platform.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// A file of the source tree, by its path relative to the tree's root.
std::string SourcePath(const std::string& relative);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
std::string HexOf(const std::string& bytes);

// Each test gets a fresh work folder of its own, removed afterwards; commands
// run in it, their standard output and error are caught outside it.
class TempDirTest : public ::testing::Test {
protected:
    TempDirTest();
    ~TempDirTest() override;

    std::filesystem::path At(const std::string& relative) const { return work_ / relative; }

    // Runs argv[0] with the other arguments, unchanged, from the work folder.
    RunResult Run(const std::vector<std::string>& argv) const;
    RunResult RunPembake(const std::vector<std::string>& args) const;

private:
    std::filesystem::path root_;
    std::filesystem::path work_;
};

// Reads key files through the intake, as the tool does.
class KeyFileTest : public TempDirTest {
protected:
    // The path that Read writes its key file to.
    std::string KeyPath() const { return At("key").string(); }
    // Writes contents to KeyPath and reads it: the key's hex, or the failure's message.
    std::string Read(const std::string& contents) const;
    std::string ReadFrom(const std::string& path) const;
};

}  // namespace pembake::test
