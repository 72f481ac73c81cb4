/*
 * Supplies the tests with key files, expected output text and a way to run a program and capture
 * what it prints. The encoders build on each other: raw key bytes become DER or an SSH or
 * signature blob, then Base64, then the text of a key file. A fixture makes a folder under the
 * system's temporary directory, runs commands there through the shell, and reads the captured
 * streams back once the command has ended. Another fixture skips the process and calls the key
 * reader directly, turning its result or its exception into one string to compare.
 */
#include "test_support.h"

#include "key_intake.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace pembake::test {
namespace {

// In a POSIX shell nothing is special between single quotes except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string Quote(const std::string& arg) {
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// Windows writes "\r\n" for "\n" on its text-mode standard streams.
std::string NativeText(std::string text) {
#ifdef _WIN32
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '\r' directly before '\n' is dropped, so a lone one still shows up in a
        // comparison: "a\r\r\n" becomes "a\r\n".
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    }
    return lf;
#else
    return text;
#endif
}

// Runs a UTF-8 command line through the shell; on Windows through the wide
// API, so that the program gets every character of its arguments.
int System(const std::string& command) {
#ifdef _WIN32
    // The first call only measures. With -1 as the input length, the count includes the
    // terminating null, so the buffer has room for it.
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, wide.data(),
                        static_cast<int>(wide.size()));
    return _wsystem(wide.c_str());
#else
    return std::system(command.c_str());
#endif
}

int ExitStatus(int systemResult) {
#ifdef _WIN32
    return systemResult;
#else
    // POSIX system() returns a wait status that holds the exit code in encoded form; -1 stands for
    // a shell that did not exit normally.
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
#endif
}

}  // namespace

std::string ConstantLine(const std::string& name, const std::string& hex) {
    return "inline constexpr std::string_view " + name + "_data = \"" + hex + "\";\n";
}

// The _data suffix must match the one in ConstantLine, since the entry refers to that constant.
std::string EntryLine(const std::string& name) {
    return "    DefaultKey{ \"" + name + "\", " + name + "_data },\n";
}

std::string PrivateKeyMessage(const std::string& path) {
    return path +
           ": private key PEM is not supported.\n"
           "  Extract the public key first, e.g.:\n"
           "  openssl pkey -in " +
           path + " -pubout -out public.pem";
}

std::string SourcePath(const std::string& relative) {
    return (std::filesystem::path(PEMBAKE_SOURCE_DIR) / relative).make_preferred().string();
}

// A fatal assertion needs a void function and leaves only this one: the caller carries on after a
// failed write. Flushing first brings out errors that buffering would hide.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.flush()) << "cannot write " << path;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, because a negative char shifted right would index before the table: 0xA4 must give
    // 10 and 4, so "a4".
    for (const unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    return hex;
}

std::string BytesOfHex(const std::string& hex) {
    std::string bytes;
    // A last digit without a partner is ignored, and comparing i + 1 avoids subtracting from an
    // unsigned size of zero.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes as one 24-bit group, missing bytes as zeros.
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group <<= 8;
            if (i + j < bytes.size()) group |= static_cast<unsigned char>(bytes[i + j]);
        }
        // One byte left needs two characters, two need three, three need four; '=' fills the rest.
        // "Ed" is the group 0x456400 and gives "RWQ=".
        const std::size_t characters = std::min<std::size_t>(bytes.size() - i, 3) + 1;
        for (std::size_t j = 0; j < 4; ++j)
            text += j < characters ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

std::string UrlSafeBase64(const std::string& bytes) {
    std::string text = Base64(bytes);
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

// The prefix has its lengths built in, so it fits 32-byte keys only: 0x2a is 42, the 10 prefix
// bytes that follow it plus the key, and 0x21 is 33, the zero byte plus the key.
std::string DerOf(const std::string& keyBytes) {
    return BytesOfHex("302a300506032b6570032100") + keyBytes;
}

std::string PemOf(const std::string& keyBytes) {
    const std::string body = Base64(DerOf(keyBytes));
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // A 32-byte key makes 44 bytes of DER and so 60 characters, which fit on a single line.
    for (std::size_t i = 0; i < body.size(); i += 64) pem += body.substr(i, 64) + "\n";
    return pem + "-----END PUBLIC KEY-----\n";
}

std::string OpenSshBlobOf(const std::string& keyBytes) {
    // Both lengths are four-byte big-endian numbers: 11 for the type name and 32 for the key.
    return BytesOfHex("0000000b") + "ssh-ed25519" + BytesOfHex("00000020") + keyBytes;
}

std::string OpenSshLineOf(const std::string& keyBytes) {
    return "ssh-ed25519 " + Base64(OpenSshBlobOf(keyBytes));
}

std::string SignatureToolBlobOf(const std::string& keyBytes, const std::string& keyNumber) {
    return "Ed" + keyNumber + keyBytes;
}

std::string SignatureToolFileOf(const std::string& keyBytes, const std::string& comment) {
    return "untrusted comment: " + comment + "\n" + Base64(SignatureToolBlobOf(keyBytes)) + "\n";
}

TempDirTest::TempDirTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized tests have slashes in their names, which would otherwise split the folder name
    // into nested folders.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    // The random suffix keeps repeated or parallel runs of the same test apart.
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("pembake-" + name + "-" + std::to_string(random()));
    work_ = root_ / "work";
    std::filesystem::create_directories(work_);
}

TempDirTest::~TempDirTest() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

RunResult TempDirTest::Run(const std::vector<std::string>& argv) const {
    // Kept beside the work folder, so that a test looking through its own files never meets them.
    // Each run overwrites the previous one's.
    const auto outPath = root_ / "stdout.txt";
    const auto errPath = root_ / "stderr.txt";
    std::ostringstream command;
#ifdef _WIN32
    command << "cd /d " << Quote(work_.u8string()) << " &&";
#else
    command << "cd " << Quote(work_.string()) << " &&";
#endif
    for (const auto& arg : argv) command << ' ' << Quote(arg);
    // The redirections bind to the command after &&, not to cd. Paths are in UTF-8 here because
    // System converts the line from UTF-8 on Windows.
    command << " >" << Quote(outPath.u8string()) << " 2>" << Quote(errPath.u8string());
    const int status = ExitStatus(System(command.str()));
    return {status, NativeText(ReadFile(outPath)), NativeText(ReadFile(errPath))};
}

RunResult TempDirTest::RunPembake(const std::vector<std::string>& args) const {
    // The command starts in the work folder, so a relative PEMBAKE_EXE would be resolved from
    // there.
    std::vector<std::string> argv = {std::filesystem::path(PEMBAKE_EXE).make_preferred().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
}

std::string KeyFileTest::Read(const std::string& contents) const {
    WriteFile(KeyPath(), contents);
    return ReadFrom(KeyPath());
}

std::string KeyFileTest::ReadFrom(const std::string& path) const {
    try {
        return ToHex(ReadPublicKey(path));
    } catch (const std::runtime_error& e) {
        // Only runtime errors become text; another exception type passes through and fails the
        // test.
        return e.what();
    }
}

}  // namespace pembake::test
