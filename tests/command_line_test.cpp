// Runs the built pembake as a real process.

#include <algorithm>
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

// The name of the key that the last argument holds.
std::string KeyNameFromArgs(const std::vector<std::string>& args) {
    const std::string& path = args.back();
    return path.substr(0, path.rfind('.'));
}

// Used only by tests that Windows skips.
[[maybe_unused]] std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file's identity: a replaced file is a new one.
unsigned long long InodeOf(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return 0;
#else
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_ino;
#endif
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
    [[maybe_unused]] const auto inode = InodeOf(At("keys.h"));
    EXPECT_EQ(RunPembake({"keys.h", "release.pem"}).status, 0);
    EXPECT_EQ(ReadFile(At("keys.h")).size(), 469u);
#ifndef _WIN32
    EXPECT_NE(InodeOf(At("keys.h")), inode);
#endif
}

// Folders and files named in Cyrillic, CJK and accented Latin: every path
// opens, and the names reach the header and the messages as UTF-8, the same
// bytes on every platform.
TEST_F(CommandLineTest, TakesUnicodePathsAndWritesTheirNamesAsUtf8) {
    const std::string kKeys[] = {u8"ключи/ключ.pem", u8"用户/keys/密钥.pem", u8"café.pem"};
    for (const auto& key : kKeys) {
        const auto path = At("") / std::filesystem::u8path(key);
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, kCountingKeyPem);
    }
    const std::string output = u8"ключи/заголовок.h";
    const RunResult baked = RunPembake({output, kKeys[0], kKeys[1], kKeys[2]});
    ASSERT_EQ(baked.status, 0) << baked.err;
    EXPECT_EQ(ReadFile(At("") / std::filesystem::u8path(output)),
              ReadFile(SourcePath("tests/data/unicode_names.h")));

    const RunResult missing = RunPembake({"keys.h", u8"ключи/нет.pem"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, u8"Error: Cannot open: ключи/нет.pem\n");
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

TEST_F(CommandLineTest, RefusesToOverwriteAKeyFile) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    const std::string kPrivate =
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIE6x\n-----END PRIVATE KEY-----\n";
    const std::string kPem = ": refusing to overwrite a PEM file with a header";
    const std::string kOther = ": refusing to overwrite a key file with a header";
    const struct {
        std::string output;
        std::string contents;
        std::string message;
    } kCases[] = {
        {"k.pem", kCountingKeyPem, kPem},
        {"bom.pem", "\xEF\xBB\xBF" + kCountingKeyPem, kPem},
        {"signer.key", kPrivate, kPem},
        {"cert.pem", "Bag Attributes\r\n" + ReadFile(SourcePath("tests/data/ec_certificate.pem")),
         kPem},
        {"id_ed25519.pub",
         "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f me\n",
         kOther},
        {"id_rsa.pub", "ssh-rsa AAAAB3NzaC1yc2E= me\n", kOther},
        {"minisign.key", "untrusted comment: minisign encrypted secret key\nRWQAAA==\n", kOther},
        {"release.hex", kCountingKeyHex + "\n", kOther},
        {"release.der",
         std::string("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12) +
             std::string(32, '\x07'),
         kOther},
    };
    for (const auto& c : kCases) {
        if (c.output != "k.pem") WriteFile(At(c.output), c.contents);
        const RunResult result = RunPembake({c.output, "k.pem"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, "Error: " + c.output + c.message + "\n");
        EXPECT_EQ(ReadFile(At(c.output)), c.contents);
    }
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

TEST_F(CommandLineTest, OptionsComeBeforeTheOutputPath) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    WriteFile(At("--x.pem"), kCountingKeyPem);
    const std::string kInvalid = "Error: invalid namespace: ";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string output;  // the header that must exist afterwards
        std::string nameSpace;
    } kCases[] = {
        {{"--namespace", "keys", "a.h", "k.pem"}, 0, "", "a.h", "keys"},
        {{"--namespace=app::update_keys", "b.h", "k.pem"}, 0, "", "b.h", "app::update_keys"},
        {{"--namespace", "_k2::K_3", "--", "c.h", "k.pem"}, 0, "", "c.h", "_k2::K_3"},
        {{"--", "--d.h", "k.pem"}, 0, "", "--d.h", ""},
        {{"e.h", "--x.pem"}, 0, "", "e.h", ""},
        {{"f.h", "--namespace", "x"}, 1, "Error: Cannot open: --namespace\n", "", ""},
        {{"--bogus", "g.h", "k.pem"}, 1, "Error: unknown option: --bogus\n" + kUsage, "", ""},
        {{"--namespacex=a", "g.h", "k.pem"},
         1,
         "Error: unknown option: --namespacex=a\n" + kUsage,
         "",
         ""},
        {{"--help=1", "g.h", "k.pem"}, 1, "Error: unknown option: --help=1\n" + kUsage, "", ""},
        {{"--namespace"}, 1, kInvalid + "\n", "", ""},
        {{"--namespace=", "g.h", "k.pem"}, 1, kInvalid + "\n", "", ""},
        {{"--namespace", "", "g.h", "k.pem"}, 1, kInvalid + "\n", "", ""},
        {{"--namespace", "a", "--namespace", "a", "g.h", "k.pem"},
         1,
         "Error: --namespace given more than once\n",
         "",
         ""},
        {{"--namespace", "keys", "g.h"}, 1, kUsage, "", ""},
        {{"--namespace", "keys", "--"}, 1, kUsage, "", ""},
    };
    for (const auto& c : kCases) {
        const RunResult result = RunPembake(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        if (c.output.empty()) continue;
        const std::string header = ReadFile(At(c.output));
        const std::string opening = "namespace " + c.nameSpace + " {\n";
        EXPECT_EQ(header.find(opening) != std::string::npos, !c.nameSpace.empty()) << c.output;
        EXPECT_NE(header.find(ConstantLine(KeyNameFromArgs(c.args), kCountingKeyHex)),
                  std::string::npos);
    }
    // No error left a file behind.
    EXPECT_FALSE(std::filesystem::exists(At("g.h")));
}

TEST_F(CommandLineTest, AnInvalidNamespaceIsRefusedBeforeAnyKeyIsRead) {
    const std::string kNames[] = {
        "1keys", "a::",   "::a",    "a:::b", "a::::b", "a b",   "a-b",
        "a.b",   "class", "a::new", "keys!", "ключ",   "a::1b", ":",
    };
    for (const auto& name : kNames) {
        const RunResult result = RunPembake({"--namespace", name, "keys.h", "missing.pem"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, "Error: invalid namespace: " + name + "\n");
        const RunResult joined = RunPembake({"--namespace=" + name, "keys.h", "missing.pem"});
        EXPECT_EQ(joined.err, "Error: invalid namespace: " + name + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(At("keys.h")));
}

// The header without options, with the namespace's two insertions: after the
// includes' comment and its blank line, and at the end.
TEST_F(CommandLineTest, WritesTheNamespacedHeader) {
    WriteFile(At("release.pem"), kCountingKeyPem);
    ASSERT_EQ(RunPembake({"plain.h", "release.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"--namespace", "app::update_keys", "keys.h", "release.pem"}).status, 0);
    const std::string plain = ReadFile(At("plain.h"));
    const std::size_t afterComment = plain.find("struct DefaultKey {");
    ASSERT_EQ(afterComment, 109u);
    EXPECT_EQ(ReadFile(At("keys.h")),
              plain.substr(0, afterComment) + "namespace app::update_keys {\n\n" +
                  plain.substr(afterComment) + "\n}  // namespace app::update_keys\n");
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutput) {
    const RunResult help = RunPembake({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    for (const char* mention : {"--namespace NAME", "--help", "--version", "--  ", "Exit status"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;

    const RunResult version = RunPembake({"--version", "ignored.h", "ignored.pem"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "pembake " PEMBAKE_VERSION "\n");
}

TEST_F(CommandLineTest, AnUnchangedHeaderIsLeftAlone) {
    WriteFile(At("k.pem"), kCountingKeyPem);
    ASSERT_EQ(RunPembake({"keys.h", "k.pem"}).status, 0);
    const auto past = std::filesystem::last_write_time(At("keys.h")) - std::chrono::hours(1);
    std::filesystem::last_write_time(At("keys.h"), past);
    const auto inode = InodeOf(At("keys.h"));

    const RunResult result = RunPembake({"keys.h", "k.pem"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(std::filesystem::last_write_time(At("keys.h")), past);
    EXPECT_EQ(InodeOf(At("keys.h")), inode);

    // Another namespace is another header.
    ASSERT_EQ(RunPembake({"--namespace", "k", "keys.h", "k.pem"}).status, 0);
    EXPECT_NE(std::filesystem::last_write_time(At("keys.h")), past);
}

TEST_F(CommandLineTest, AFailedWriteLeavesTheOldHeaderAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs RLIMIT_FSIZE, which Windows does not have";
#else
    // 2,000 entries make a header of about 280 KiB; the limit stops its write
    // at 32 KiB (dash counts ulimit -f in 512-byte blocks, bash in 1024).
    WriteFile(At("k.pem"), kCountingKeyPem);
    WriteFile(At("keys.h"), kOldOutput);
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64 && exec \"$0\" \"$@\"", PEMBAKE_EXE, "keys.h"};
    argv.insert(argv.end(), 2000, "k.pem");
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: cannot write to keys.h\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
    EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"k.pem", "keys.h"}));
#endif
}

TEST_F(CommandLineTest, ReplacingKeepsPermissionsAndSymlinks) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symlinks and permission bits, which Windows lacks";
#else
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kCountingKeyPem);
    fs::create_directories(At("real"));
    WriteFile(At("real/old.h"), kOldOutput);
    fs::permissions(At("real/old.h"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/old.h", At("old-link.h"));
    fs::create_symlink("real/new.h", At("new-link.h"));

    ASSERT_EQ(RunPembake({"old-link.h", "k.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"new-link.h", "k.pem"}).status, 0);
    for (const char* link : {"old-link.h", "new-link.h"}) {
        EXPECT_TRUE(fs::is_symlink(At(link))) << link;
        EXPECT_EQ(ReadFile(At(link)).size(), 451u) << link;
    }
    EXPECT_EQ(fs::read_symlink(At("old-link.h")), "real/old.h");
    EXPECT_EQ(fs::read_symlink(At("new-link.h")), "real/new.h");
    EXPECT_EQ(fs::status(At("real/old.h")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(At("real")), (std::vector<std::string>{"new.h", "old.h"}));

    // A new file gets what the umask leaves, as any newly created file does.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(RunPembake({"plain.h", "k.pem"}).status, 0);
    EXPECT_EQ(static_cast<mode_t>(fs::status(At("plain.h")).permissions()), 0666 & ~mask);
#endif
}

TEST_F(CommandLineTest, DevicesAndPipesAreWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/stdout and /dev/full, which Windows does not have";
#else
    WriteFile(At("k.pem"), kCountingKeyPem);
    const RunResult piped = Run({"/bin/sh", "-c", "\"$0\" /dev/stdout k.pem | cat", PEMBAKE_EXE});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), 451u);
    EXPECT_NE(piped.out.find(ConstantLine("k", kCountingKeyHex)), std::string::npos);

    const RunResult full = RunPembake({"/dev/full", "k.pem"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error: cannot write to /dev/full\n");
    EXPECT_EQ(FilesIn(At(".")), std::vector<std::string>{"k.pem"});
#endif
}

}  // namespace
}  // namespace pembake::test
