#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pembake::test {

// Test-side encoders, written apart from pembake's readers, that build each key
// file format from a key's 32 bytes.
std::string HexOf(const std::string& bytes);
std::string BytesOfHex(const std::string& hex);
std::string Base64(const std::string& bytes);
// Base64 with '-' and '_' for '+' and '/', padded as Base64 is.
std::string UrlSafeBase64(const std::string& bytes);
// The SubjectPublicKeyInfo: 302a300506032b6570032100, then the key.
std::string DerOf(const std::string& keyBytes);
// The DER in Base64 lines of 64 characters, between BEGIN and END PUBLIC KEY lines.
std::string PemOf(const std::string& keyBytes);
// The length-prefixed "ssh-ed25519", then the length-prefixed key.
std::string OpenSshBlobOf(const std::string& keyBytes);
// "ssh-ed25519 " and the blob in Base64, without a comment or a line end.
std::string OpenSshLineOf(const std::string& keyBytes);
// The key number that the signify and minisign blobs carry: 01 02 ... 08.
inline const std::string kKeyNumber = "\x01\x02\x03\x04\x05\x06\x07\x08";
// "Ed", the 8-byte key number, then the key.
std::string SignatureToolBlobOf(const std::string& keyBytes,
                                const std::string& keyNumber = kKeyNumber);
// An "untrusted comment: " line, then the blob in Base64 on a line of its own.
std::string SignatureToolFileOf(const std::string& keyBytes, const std::string& comment);

// The fixture key: a real Ed25519 public key, the last 32 bytes of what
//   openssl genpkey -algorithm ed25519 | openssl pkey -pubout -outform DER
// wrote once; the private key was never kept. It was made again until its
// standard Base64 held '+' and '/', so that its URL-safe form holds '-' and '_'.
inline const std::string kFixtureKeyHex =
    "a47b62571cfbbc9dff532f63166369b3d5fef0ac50fcefa5d3db4ee8cb0e1c0a";
inline const std::string kFixtureKeyBytes = BytesOfHex(kFixtureKeyHex);
inline const std::string kFixtureKeyPem = PemOf(kFixtureKeyBytes);

// A second real key, made the same way, for tests that need two distinct keys.
inline const std::string kOtherKeyHex =
    "81ae8c630504e45506996955fd95d1f82f51c9bfb0fdbc5a5dabc6660fb1ae37";
inline const std::string kOtherKeyBytes = BytesOfHex(kOtherKeyHex);
inline const std::string kOtherKeyPem = PemOf(kOtherKeyBytes);

// A header that pembake wrote for the second real key, named old, as an old
// output: the layout of 1.0.0, frozen here, so that whatever a later version
// writes still replaces it.
inline const std::string kOldOutput =
    "#pragma once\n"
    "\n"
    "#include <string_view>\n"
    "#include <array>\n"
    "#include <cstddef>\n"
    "\n"
    "// Auto-generated \xE2\x80\x94 do not edit\n"
    "\n"
    "struct DefaultKey {\n"
    "    std::string_view name;\n"
    "    std::string_view data;\n"
    "};\n"
    "\n"
    "inline constexpr std::string_view old_data = "
    "\"81ae8c630504e45506996955fd95d1f82f51c9bfb0fdbc5a5dabc6660fb1ae37\";\n"
    "\n"
    "inline constexpr std::array<DefaultKey, 1> AllDefaultKeys = {{\n"
    "    DefaultKey{ \"old\", old_data },\n"
    "}};\n"
    "\n"
    "inline constexpr std::size_t AllDefaultKeysSize = 1;\n";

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
