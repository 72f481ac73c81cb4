// Runs the built pembake as a real process: what it does with the output
// path, whatever lies there.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "test_support.h"

namespace pembake::test {
namespace {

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

class OutputFileTest : public TempDirTest {};

TEST_F(OutputFileTest, ReplacesAnExistingOutput) {
    WriteFile(At("keys.h"), std::string(5000, 'x'));
    WriteFile(At("release.pem"), kFixtureKeyPem);
    [[maybe_unused]] const auto inode = InodeOf(At("keys.h"));
    EXPECT_EQ(RunPembake({"keys.h", "release.pem"}).status, 0);
    EXPECT_EQ(ReadFile(At("keys.h")).size(), 469u);
#ifndef _WIN32
    EXPECT_NE(InodeOf(At("keys.h")), inode);
#endif
}

// Files that the check must not take for the header itself nor for a key
// file: each is replaced by the whole header.
TEST_F(OutputFileTest, ReplacesWhatIsNeitherTheHeaderNorAKeyFile) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string kCases[] = {
        // Empty, or the header cut short, as an interrupted write may leave it.
        "",
        header.substr(0, header.find('\n') + 1),
        header.substr(0, header.size() / 2),
        header.substr(0, header.size() - 1),
        header + "\n",
        // A BEGIN without its blank, or not at the start of its line, is no
        // PEM line; the first file is larger than any key file.
        "-----BEGINX PUBLIC KEY-----\n" + kFixtureKeyPem.substr(27) + std::string(5000, '#'),
        "// -----BEGIN PUBLIC KEY-----\n",
    };
    for (const auto& contents : kCases) {
        WriteFile(At("keys.h"), contents);
        const RunResult result = RunPembake({"keys.h", "k.pem"});
        EXPECT_EQ(result.status, 0) << contents;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(At("keys.h")), header) << contents;
    }
}

TEST_F(OutputFileTest, RefusesToOverwriteAKeyFile) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    const std::string kPrivate =
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIE6x\n-----END PRIVATE KEY-----\n";
    const std::string kPem = ": refusing to overwrite a PEM file with a header";
    const std::string kOther = ": refusing to overwrite a key file with a header";
    const std::string kSsh = OpenSshLineOf(kFixtureKeyBytes);
    const struct {
        std::string output;
        std::string contents;
        std::string message;
    } kCases[] = {
        {"k.pem", kFixtureKeyPem, kPem},
        {"bom.pem", "\xEF\xBB\xBF" + kFixtureKeyPem, kPem},
        {"signer.key", kPrivate, kPem},
        {"cert.pem", "Bag Attributes\r\n" + ReadFile(SourcePath("tests/data/ec_certificate.pem")),
         kPem},
        {"id_ed25519.pub", kSsh + " me\n", kOther},
        // Padded by its comment to 4,096 bytes, the largest file read as a key file.
        {"padded.pub", kSsh + " " + std::string(4096 - kSsh.size() - 2, 'c') + "\n", kOther},
        {"id_rsa.pub", "ssh-rsa AAAAB3NzaC1yc2E= me\n", kOther},
        {"minisign.key", "untrusted comment: minisign encrypted secret key\nRWQAAA==\n", kOther},
        {"release.hex", kFixtureKeyHex + "\n", kOther},
        // Read as PEM, though it holds no PEM block.
        {"broken.pem", "-----BEGINX PUBLIC KEY-----\n" + kFixtureKeyPem.substr(27), kOther},
        {"release.der", DerOf(kFixtureKeyBytes), kOther},
    };
    for (const auto& c : kCases) {
        if (c.output != "k.pem") WriteFile(At(c.output), c.contents);
        const RunResult result = RunPembake({c.output, "k.pem"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, "Error: " + c.output + c.message + "\n");
        EXPECT_EQ(ReadFile(At(c.output)), c.contents);
    }
}

TEST_F(OutputFileTest, RefusesToOverwriteADerPrivateKeyThatOpensslWrote) {
    if (std::string(OPENSSL_EXE).empty()) GTEST_SKIP() << "no openssl that this build can run";
    ASSERT_EQ(Run({OPENSSL_EXE, "genpkey", "-algorithm", "ed25519", "-outform", "DER", "-out",
                   "signer.der"})
                  .status,
              0);
    const std::string key = ReadFile(At("signer.der"));
    ASSERT_EQ(key.size(), 48u);
    WriteFile(At("k.pem"), kFixtureKeyPem);
    const RunResult result = RunPembake({"signer.der", "k.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: signer.der: refusing to overwrite a key file with a header\n");
    EXPECT_EQ(ReadFile(At("signer.der")), key);
}

TEST_F(OutputFileTest, AnOutputThatCannotBeOpenedIsAnError) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    const RunResult result = RunPembake({"no/such/dir/keys.h", "k.pem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: cannot write to no/such/dir/keys.h\n");
}

TEST_F(OutputFileTest, AnUnchangedHeaderIsLeftAlone) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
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

TEST_F(OutputFileTest, AFailedWriteLeavesTheOldHeaderAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs RLIMIT_FSIZE, which Windows does not have";
#else
    // 2,000 entries make a header of about 280 KiB; the limit stops its write
    // at 32 KiB (dash counts ulimit -f in 512-byte blocks, bash in 1024).
    WriteFile(At("k.pem"), kFixtureKeyPem);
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

TEST_F(OutputFileTest, ReplacingKeepsPermissionsAndSymlinks) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symlinks and permission bits, which Windows lacks";
#else
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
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

TEST_F(OutputFileTest, ReplacingKeepsTheSetgidAndStickyBits) {
#ifdef _WIN32
    GTEST_SKIP() << "needs permission bits, which Windows lacks";
#else
    WriteFile(At("k.pem"), kFixtureKeyPem);
    for (const mode_t mode : {02750, 01644, 03604}) {
        WriteFile(At("keys.h"), kOldOutput);
        struct stat info {};
        ASSERT_EQ(chmod(At("keys.h").c_str(), mode), 0);
        ASSERT_EQ(stat(At("keys.h").c_str(), &info), 0);
        // Only root, or the file's group, may set the setgid bit; some file
        // systems drop the sticky bit.
        if ((info.st_mode & 07777) != mode) GTEST_SKIP() << "cannot set mode " << std::oct << mode;

        ASSERT_EQ(RunPembake({"keys.h", "k.pem"}).status, 0);
        EXPECT_NE(ReadFile(At("keys.h")), kOldOutput);
        ASSERT_EQ(stat(At("keys.h").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    }
#endif
}

// The temporary file's name is easy to guess: one planted there, as a file or
// as a symlink to a victim, must neither be written to nor written through.
TEST_F(OutputFileTest, ThePlantedTemporaryFileIsNeverUsed) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell and symlinks, which Windows lacks";
#else
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("victim.h"), kOldOutput);
    const struct {
        std::string output;
        std::string linkTarget;  // empty for a planted regular file
    } kCases[] = {
        {"file.h", ""},
        {"victim-link.h", "victim.h"},
        {"absent-link.h", "absent.h"},
    };
    for (const auto& c : kCases) {
        WriteFile(At(c.output), kOldOutput);
        const std::string plant = c.linkTarget.empty() ? "echo planted >" : "ln -s " + c.linkTarget;
        // After exec, pembake has the shell's PID, which names its temporary file.
        const RunResult result =
            Run({"/bin/sh", "-c", plant + " \".$1.pembake-$$-0\" && exec \"$0\" \"$1\" k.pem",
                 PEMBAKE_EXE, c.output});
        EXPECT_EQ(result.status, 0) << c.output << ": " << result.err;
        EXPECT_FALSE(fs::is_symlink(At(c.output))) << c.output;
        EXPECT_EQ(ReadFile(At(c.output)), header) << c.output;
        // The planted name alone is left, as it was.
        std::vector<std::string> left;
        for (const auto& name : FilesIn(At(".")))
            if (name.rfind("." + c.output + ".pembake-", 0) == 0) left.push_back(name);
        EXPECT_EQ(left.size(), 1u) << c.output;
        if (left.size() != 1) continue;
        EXPECT_EQ(left[0].substr(left[0].size() - 2), "-0");
        if (c.linkTarget.empty()) {
            EXPECT_EQ(ReadFile(At(left[0])), "planted\n");
        } else {
            EXPECT_EQ(fs::read_symlink(At(left[0])), c.linkTarget);
        }
    }
    EXPECT_EQ(ReadFile(At("victim.h")), kOldOutput);
    EXPECT_FALSE(fs::exists(At("absent.h")));
#endif
}

// A relative link target names a file beside the link, not in the working
// folder, whether that file exists yet or not.
TEST_F(OutputFileTest, ARelativeSymlinkIsFollowedFromItsOwnFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symlinks, which Windows lacks";
#else
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("real.h"), kOldOutput);
    fs::create_directories(At("sub"));
    fs::create_symlink("real.h", At("sub/link.h"));

    for (const bool exists : {false, true}) {
        if (exists) WriteFile(At("sub/real.h"), kOldOutput);
        const RunResult result = RunPembake({"sub/link.h", "k.pem"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(At("sub/real.h")), header) << "exists: " << exists;
        EXPECT_EQ(ReadFile(At("real.h")), kOldOutput) << "exists: " << exists;
        EXPECT_TRUE(fs::is_symlink(At("sub/link.h")));
        EXPECT_EQ(fs::read_symlink(At("sub/link.h")), "real.h");
        EXPECT_EQ(FilesIn(At("sub")), (std::vector<std::string>{"link.h", "real.h"}));
    }
#endif
}

TEST_F(OutputFileTest, DevicesAndPipesAreWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/stdout and /dev/full, which Windows does not have";
#else
    WriteFile(At("k.pem"), kFixtureKeyPem);
    const RunResult piped = Run({"/bin/sh", "-c", "\"$0\" /dev/stdout k.pem | cat", PEMBAKE_EXE});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), 451u);
    EXPECT_NE(piped.out.find(ConstantLine("k", kFixtureKeyHex)), std::string::npos);

    const RunResult full = RunPembake({"/dev/full", "k.pem"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error: cannot write to /dev/full\n");
    EXPECT_EQ(FilesIn(At(".")), std::vector<std::string>{"k.pem"});
#endif
}

// --check compares and never writes: the output's bytes and mtime stay, and
// a missing output stays missing.
TEST_F(OutputFileTest, CheckComparesTheOutputAndTouchesNothing) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("other.pem"), kOtherKeyPem);
    WriteFile(At("weak.hex"), "01" + std::string(62, '0'));
    ASSERT_EQ(RunPembake({"keys.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("keys.h"));
    const auto past = std::filesystem::last_write_time(At("keys.h")) - std::chrono::hours(1);
    std::filesystem::last_write_time(At("keys.h"), past);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } kCases[] = {
        {{"--check", "keys.h", "k.pem"}, 0, ""},
        {{"--check", "--bytes", "keys.h", "k.pem"}, 1, "Error: keys.h is out of date\n"},
        {{"--check", "--namespace", "k", "keys.h", "k.pem"}, 1, "Error: keys.h is out of date\n"},
        {{"--check", "keys.h", "other.pem"}, 1, "Error: keys.h is out of date\n"},
        {{"--check", "keys.h", "k.pem", "k.pem"}, 1, "Error: keys.h is out of date\n"},
        {{"--check", "missing.h", "k.pem"}, 1, "Error: missing.h is out of date\n"},
        {{"--check", "keys.h", "weak.hex"},
         1,
         "Error: weak.hex: weak Ed25519 public key (a point of small order), under which "
         "signatures can be forged\n"},
    };
    for (const auto& c : kCases) {
        const RunResult result = RunPembake(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[c.args.size() - 2];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(At("keys.h")), header);
        EXPECT_EQ(std::filesystem::last_write_time(At("keys.h")), past);
    }
    EXPECT_FALSE(std::filesystem::exists(At("missing.h")));
#ifndef _WIN32
    EXPECT_EQ(FilesIn(At(".")),
              (std::vector<std::string>{"k.pem", "keys.h", "other.pem", "weak.hex"}));
#endif
}

}  // namespace
}  // namespace pembake::test
