// Runs the built pembake as a real process: what it does with the output
// path, whatever lies there.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_support.h"

namespace pembake::test {
namespace {

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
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

// The address sanitizer handles SIGSEGV, SIGBUS and SIGFPE itself, and
// needs more memory and stack than the limits that some tests set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace fs = std::filesystem;

class OutputFileTest : public TempDirTest {
protected:
    bool HaveStrace() const { return Run({"/bin/sh", "-c", "command -v strace"}).status == 0; }

    // count key files in the folder k, of names of their own, as a header
    // needs; their paths.
    std::vector<std::string> WriteKeyFiles(int count) const {
        std::filesystem::create_directories(At("k"));
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back("k/k" + std::to_string(i) + ".pem");
            WriteFile(At(paths.back()), kFixtureKeyPem);
        }
        return paths;
    }

    // The option that has strace pick the calls on the file at relative, as
    // pembake names it.
    static std::string TracedPath(const std::string& relative) { return "-P '" + relative + "'"; }

    // Runs pembake under strace, whose options inject a fault, after the
    // shell's commands before: the status that the shell reports (128 plus
    // the number of a signal that ended it), strace's trace as the output
    // and pembake's standard error,
    // without the shell's word for the signal, which a subshell keeps apart.
    // LeakSanitizer cannot run under ptrace, and a signal that dumps core
    // leaves no core file.
    RunResult RunPembakeUnderStrace(const std::string& options,
                                    const std::vector<std::string>& args,
                                    const std::string& before = "") const {
        std::vector<std::string> argv = {
            "/bin/sh", "-c",
            "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; ulimit -c 0; " +
                before + "(strace -qq -o ../trace " + options + " \"$@\" 2>../err); echo $?",
            "sh", PEMBAKE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult shell = Run(argv);
        // strace's remark on a relative path goes before anything of pembake's.
        std::string err = ReadFile(At("../err"));
        while (err.rfind("strace: Requested path", 0) == 0) err.erase(0, err.find('\n') + 1);
        return {std::stoi(shell.out), ReadFile(At("../trace")), err};
    }

    // The command that runs pembake as the nobody user, since root may read
    // and chown anything: a copy in the test's own folder, which nobody may
    // run wherever the build is. Empty where setpriv is missing.
    std::vector<std::string> PembakeAsNobody() const {
        if (Run({"/bin/sh", "-c", "command -v setpriv"}).status != 0) return {};
        std::filesystem::copy_file(PEMBAKE_EXE, At("../pembake"),
                                   std::filesystem::copy_options::overwrite_existing);
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "../pembake"};
    }
};

TEST_F(OutputFileTest, ReplacesAnExistingOutput) {
    WriteFile(At("keys.h"), kOldOutput);
    WriteFile(At("release.pem"), kFixtureKeyPem);
    [[maybe_unused]] const auto inode = InodeOf(At("keys.h"));
    EXPECT_EQ(RunPembake({"keys.h", "release.pem"}).status, 0);
    EXPECT_EQ(ReadFile(At("keys.h")).size(), 469u);
#ifndef _WIN32
    EXPECT_NE(InodeOf(At("keys.h")), inode);
#endif
}

// An empty file, and every header that pembake writes, with any option, in
// an older layout, cut short after its Auto-generated line, checked out with
// CRLF or saved with a byte order mark, is replaced by the whole header.
TEST_F(OutputFileTest, ReplacesAnEmptyFileOrAHeaderThatPembakeWrote) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("other.pem"), kOtherKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::vector<std::string> kOptions[] = {
        {"--namespace", "app::keys"},
        {"--bytes"},
        {"--bytes", "--namespace=keys"},
    };
    std::vector<std::string> cases = {
        "",
        kOldOutput,
        header.substr(0, header.find("edit\n") + 5),
        header.substr(0, header.size() / 2),
        header.substr(0, header.size() - 1),
        header + "\n",
    };
    std::string crlf;
    for (const char c : kOldOutput) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    cases.push_back(crlf);
    cases.push_back("\xEF\xBB\xBF" + kOldOutput);
    cases.push_back("\xEF\xBB\xBF" + crlf);
    for (const auto& options : kOptions) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"written.h", "other.pem"});
        ASSERT_EQ(RunPembake(args).status, 0);
        cases.push_back(ReadFile(At("written.h")));
    }
    for (const auto& contents : cases) {
        WriteFile(At("keys.h"), contents);
        const RunResult result = RunPembake({"keys.h", "k.pem"});
        EXPECT_EQ(result.status, 0) << contents;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(At("keys.h")), header) << contents;
    }
}

// Anything but an empty file or a header that pembake wrote is refused and
// left as it is, mtime included, with the message that says what it is.
TEST_F(OutputFileTest, RefusesWhatPembakeDidNotWrite) {
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string kPrivate =
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIE6x\n-----END PRIVATE KEY-----\n";
    const std::string kPem = ": refusing to overwrite a PEM file with a header";
    const std::string kOther = ": refusing to overwrite a key file with a header";
    const std::string kNotOurs = ": refusing to overwrite a file that pembake did not write";
    const std::string kSsh = OpenSshLineOf(kFixtureKeyBytes);
    const std::string kAutoGenerated = "// Auto-generated \xE2\x80\x94 do not edit\n";
    std::string manyKeys;  // 50 keys, 4,950 bytes
    for (int i = 0; i < 50; ++i) {
        manyKeys += OpenSshLineOf(i % 2 ? kOtherKeyBytes : kFixtureKeyBytes) + " deploy" +
                    std::to_string(10 + i) + "@ci\n";
    }
    std::string commented;  // a comment block of 5,000 bytes before the key
    for (int i = 0; i < 50; ++i) commented += "# " + std::string(97, 'c') + "\n";
    std::string indented;
    for (std::size_t at = 0; at < kFixtureKeyPem.size(); at = kFixtureKeyPem.find('\n', at) + 1)
        indented += "    " + kFixtureKeyPem.substr(at, kFixtureKeyPem.find('\n', at) + 1 - at);
    std::string hexLines;  // past the first MiB, no file is looked at as a key file
    while (hexLines.size() <= 1024 * 1024) hexLines += kFixtureKeyHex + "\n";
    const struct {
        std::string output;
        std::string contents;
        std::string message;
    } kCases[] = {
        {"./k.pem", kFixtureKeyPem, kPem},
        {"bom.pem", "\xEF\xBB\xBF" + kFixtureKeyPem, kPem},
        {"signer.key", kPrivate, kPem},
        {"cert.pem", "Bag Attributes\r\n" + ReadFile(SourcePath("tests/data/ec_certificate.pem")),
         kPem},
        // A PEM line just past the first MiB lies in what is read, and is named.
        {"late.pem", hexLines + kFixtureKeyPem, kPem},
        {"id_ed25519.pub", kSsh + " me\n", kOther},
        {"padded.pub", kSsh + " " + std::string(4096 - kSsh.size() - 2, 'c') + "\n", kOther},
        {"authorized_keys.pub", manyKeys, kOther},
        {"commented.pub", commented + kSsh + " me\n", kOther},
        {"id_rsa.pub", "ssh-rsa AAAAB3NzaC1yc2E= me\n", kOther},
        {"minisign.key", "untrusted comment: minisign encrypted secret key\nRWQAAA==\n", kOther},
        {"release.hex", kFixtureKeyHex + "\n", kOther},
        // Read as PEM, though it holds no PEM block.
        {"broken.pem", "-----BEGINX PUBLIC KEY-----\n" + kFixtureKeyPem.substr(27), kOther},
        {"broken-long.pem",
         "-----BEGINX PUBLIC KEY-----\n" + kFixtureKeyPem.substr(27) + std::string(5000, '#'),
         kOther},
        {"release.der", DerOf(kFixtureKeyBytes), kOther},
        {"notes.txt", std::string(5000, 'x'), kNotOurs},
        {"comment.h", "// -----BEGIN PUBLIC KEY-----\n", kNotOurs},
        {"indented.pem", indented, kNotOurs},
        {"keys.hex", hexLines, kNotOurs},
        // Hand-written headers, and pembake's cut short before its Auto-generated line.
        {"hand.h", "#pragma once\n\nint x;\n", kNotOurs},
        {"late.h", "#pragma once\n\nnamespace k {}\n" + kAutoGenerated, kNotOurs},
        {"dash.h", "#pragma once\n// Auto-generated - do not edit\n", kNotOurs},
        {"unguarded.h", kAutoGenerated + header.substr(header.find('\n') + 1), kNotOurs},
        {"bom-late.h", "\n\xEF\xBB\xBF" + header, kNotOurs},
        {"cut.h", header.substr(0, header.find('\n') + 1), kNotOurs},
        {"cut-in-line.h", header.substr(0, header.find("edit\n")), kNotOurs},
    };
    for (const auto& c : kCases) {
        if (c.output != "./k.pem") WriteFile(At(c.output), c.contents);
        const auto past = fs::last_write_time(At(c.output)) - std::chrono::hours(1);
        fs::last_write_time(At(c.output), past);
        const RunResult result = RunPembake({c.output, "k.pem"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, "Error: " + c.output + c.message + "\n");
        EXPECT_EQ(ReadFile(At(c.output)), c.contents) << c.output;
        EXPECT_EQ(fs::last_write_time(At(c.output)), past) << c.output;
    }
}

// Key files that real tools write, each of a format that pembake reads: a DER
// private key, a PEM private key saved as UTF-16, a raw libsodium secret key
// (the seed and the public key), ssh-keygen's RFC 4716 export and a PuTTY key.
TEST_F(OutputFileTest, RefusesFilesThatRealToolsWrote) {
#ifdef _WIN32
    GTEST_SKIP() << "needs openssl, iconv, ssh-keygen and a POSIX shell";
#else
    if (std::string(OPENSSL_EXE).empty()) GTEST_SKIP() << "no openssl that this build can run";
    const std::string openssl = OPENSSL_EXE;
    const std::string kOther = ": refusing to overwrite a key file with a header";
    const bool havePuttygen = Run({"/bin/sh", "-c", "command -v puttygen"}).status == 0;
    const struct {
        std::string output;
        std::string command;  // run by /bin/sh, with openssl as $0
        std::string message;
        bool run;
    } kCases[] = {
        {"signer.der", "\"$0\" genpkey -algorithm ed25519 -outform DER -out signer.der", kOther,
         true},
        {"utf16.pem",
         "\"$0\" genpkey -algorithm ed25519 | iconv -f UTF-8 -t UTF-16 >utf16.pem && "
         "head -c 2 utf16.pem | od -An -tx1 | grep -q 'ff fe'",
         kOther, true},
        {"sodium.key",
         "\"$0\" genpkey -algorithm ed25519 -outform DER -out s.der && "
         "\"$0\" pkey -inform DER -in s.der -pubout -outform DER -out p.der && "
         "{ tail -c 32 s.der; tail -c 32 p.der; } >sodium.key && rm s.der p.der",
         kOther, true},
        {"id.pub.rfc4716",
         "ssh-keygen -q -t ed25519 -N '' -C me -f id && ssh-keygen -e -f id.pub >id.pub.rfc4716 "
         "&& rm id id.pub",
         kOther, true},
        {"key.ppk", "puttygen -q -t ed25519 -o key.ppk --new-passphrase /dev/null", kOther,
         havePuttygen},
    };
    WriteFile(At("k.pem"), kFixtureKeyPem);
    for (const auto& c : kCases) {
        if (!c.run) continue;
        ASSERT_EQ(Run({"/bin/sh", "-c", c.command, openssl}).status, 0) << c.command;
        const std::string contents = ReadFile(At(c.output));
        ASSERT_FALSE(contents.empty()) << c.output;
        const RunResult result = RunPembake({c.output, "k.pem"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, "Error: " + c.output + c.message + "\n");
        EXPECT_EQ(ReadFile(At(c.output)), contents) << c.output;
    }
    EXPECT_EQ(ReadFile(At("signer.der")).size(), 48u);
    EXPECT_EQ(ReadFile(At("sodium.key")).size(), 64u);
    if (!havePuttygen) GTEST_SKIP() << "no puttygen: the PuTTY key was not tried";
#endif
}

// A file that the process may not read may be anything: it is refused, as
// one that cannot be read. Root reads any file, so as root the run drops to
// the nobody user.
TEST_F(OutputFileTest, RefusesAFileThatItCannotRead) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX permission bits";
#else
    std::vector<std::string> argv = {PEMBAKE_EXE};
    if (geteuid() == 0) argv = PembakeAsNobody();
    if (argv.empty()) GTEST_SKIP() << "running as root, and no setpriv to drop to another user";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("keys.h"), kOldOutput);
    ASSERT_EQ(chmod(At("keys.h").c_str(), 0), 0);
    argv.insert(argv.end(), {"keys.h", "k.pem"});
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: keys.h: cannot be read, so it is not replaced\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
#endif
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

// The file size limit's SIGXFSZ is ignored, so that the write fails and says
// so, rather than end the run with its temporary file left.
TEST_F(OutputFileTest, AFailedWriteLeavesTheOldHeaderAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs RLIMIT_FSIZE, which Windows does not have";
#else
    // 2,000 entries make a header of about 280 KiB; the limit stops its write
    // at 32 KiB (dash counts ulimit -f in 512-byte blocks, bash in 1024).
    WriteFile(At("keys.h"), kOldOutput);
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$@\"",
                                     PEMBAKE_EXE, "keys.h"};
    const std::vector<std::string> keys = WriteKeyFiles(2000);
    argv.insert(argv.end(), keys.begin(), keys.end());
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: cannot write to keys.h\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
    EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"k", "keys.h"}));
#endif
}

// A closed pipe fails the write, which says so: pembake ignores SIGPIPE. The
// header of 2,000 keys, about 280 KiB, outgrows the pipe's buffer, so the
// write is still going when the reader has gone.
TEST_F(OutputFileTest, AClosedPipeIsAFailedWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX pipes and signals";
#else
    std::vector<std::string> argv = {"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | true",
                                     PEMBAKE_EXE, "/dev/stdout"};
    const std::vector<std::string> keys = WriteKeyFiles(2000);
    argv.insert(argv.end(), keys.begin(), keys.end());
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: cannot write to /dev/stdout\n");
#endif
}

// Every signal whose default action ends the process, sent as the write
// begins, removes the temporary file, and pembake then ends by that signal:
// strace ends by the same signal as pembake, which the shell reports as 128
// plus its number. A signal that pembake was started to ignore stays
// ignored, and so does SIGXFSZ, whose cause the write then reports. Where the
// address sanitizer handles the faults, their signals are its own.
TEST_F(OutputFileTest, ASignalDuringTheWriteLeavesTheOldHeaderAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX signals and strace";
#else
    if (!HaveStrace()) GTEST_SKIP() << "no strace";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    struct Case {
        std::string signal;
        std::string ignored;  // the trap that the shell sets before it runs strace
        std::string keys;     // what keys.h holds afterwards
        int status;
    };
    std::vector<Case> cases = {
        {"SIGINT", "", kOldOutput, 130},
        {"SIGTERM", "", kOldOutput, 143},
        {"SIGHUP", "", kOldOutput, 129},
        {"SIGHUP", "trap '' HUP; ", header, 0},
        {"SIGQUIT", "", kOldOutput, 131},
        {"SIGILL", "", kOldOutput, 132},
        {"SIGABRT", "", kOldOutput, 134},
        {"SIGUSR1", "", kOldOutput, 138},
        {"SIGUSR2", "", kOldOutput, 140},
        {"SIGALRM", "", kOldOutput, 142},
        {"SIGXCPU", "", kOldOutput, 152},
        {"SIGVTALRM", "", kOldOutput, 154},
        {"SIGPROF", "", kOldOutput, 155},
        {"SIGPWR", "", kOldOutput, 158},
        {"SIGSYS", "", kOldOutput, 159},
        // A real-time signal: SIGRTMIN + 2 under glibc.
        {"36", "", kOldOutput, 164},
        // Ignored: the write that they stand for then fails and says so.
        {"SIGXFSZ", "", header, 0},
        {"SIGPIPE", "", header, 0},
    };
    if (!kAddressSanitizer) {
        cases.push_back({"SIGBUS", "", kOldOutput, 135});
        cases.push_back({"SIGFPE", "", kOldOutput, 136});
        cases.push_back({"SIGSEGV", "", kOldOutput, 139});
    }
    for (const auto& c : cases) {
        WriteFile(At("keys.h"), kOldOutput);
        const RunResult result = RunPembakeUnderStrace(
            "-e inject=write:signal=" + c.signal + ":when=1", {"keys.h", "k.pem"}, c.ignored);
        EXPECT_EQ(result.status, c.status) << c.ignored << c.signal;
        EXPECT_EQ(result.err, "") << c.signal;
        EXPECT_EQ(ReadFile(At("keys.h")), c.keys) << c.ignored << c.signal;
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem", "keys.h"}))
            << c.signal;
    }
#endif
}

// A failed look at the output (stat's EIO) is an error that touches nothing:
// neither a hand-written header nor a key file is written in place. One
// EINTR is retried, and the run then goes as it would have.
TEST_F(OutputFileTest, AFailedLookAtTheOutputTouchesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "needs strace";
#else
    if (!HaveStrace()) GTEST_SKIP() << "no strace";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string kHandWritten = "#pragma once\n// hand-written\nint x = 1;\n";
    const struct {
        std::string output;
        std::string contents;
        std::string error;
        int status;
        std::string err;
        std::string after;  // what the output holds afterwards
    } kCases[] = {
        {"hand.h", kHandWritten, "EIO", 1, "Error: cannot write to hand.h\n", kHandWritten},
        {"mine.pem", kOtherKeyPem, "EIO", 1, "Error: cannot write to mine.pem\n", kOtherKeyPem},
        {"keys.h", kOldOutput, "EIO", 1, "Error: cannot write to keys.h\n", kOldOutput},
        {"hand.h", kHandWritten, "EINTR", 1,
         "Error: hand.h: refusing to overwrite a file that pembake did not write\n", kHandWritten},
        {"mine.pem", kOtherKeyPem, "EINTR", 1,
         "Error: mine.pem: refusing to overwrite a PEM file with a header\n", kOtherKeyPem},
        {"keys.h", kOldOutput, "EINTR", 0, "", header},
    };
    for (const auto& c : kCases) {
        WriteFile(At(c.output), c.contents);
        const RunResult result = RunPembakeUnderStrace(
            TracedPath(c.output) + " -e inject=%%stat:error=" + c.error + ":when=1",
            {c.output, "k.pem"});
        EXPECT_NE(result.out.find("(INJECTED)"), std::string::npos) << c.output << c.error;
        EXPECT_EQ(result.status, c.status) << c.output << " " << c.error;
        EXPECT_EQ(result.err, c.err) << c.output << " " << c.error;
        EXPECT_EQ(ReadFile(At(c.output)), c.after) << c.output << " " << c.error;
        fs::remove(At(c.output));
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem"}));
    }
#endif
}

// One EINTR from any call that a signal can interrupt is retried: the run
// replaces the header (or, through a dangling link, creates its target) as
// it would have.
TEST_F(OutputFileTest, AnInterruptedCallIsTriedAgain) {
#ifdef _WIN32
    GTEST_SKIP() << "needs strace";
#else
    if (!HaveStrace()) GTEST_SKIP() << "no strace";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const struct {
        std::string call;
        std::string path;  // the file whose calls strace picks, or none for the first call
        std::string output;
    } kCases[] = {
        {"openat", "keys.h", "keys.h"},
        {"read", "keys.h", "keys.h"},
        {"close", "k.pem", "keys.h"},
        {"rename", "", "keys.h"},
        {"write", "", "keys.h"},
        {"flock", "", "keys.h"},
        {"fchmod", "", "keys.h"},
        {"fchown", "", "keys.h"},
        {"readlink", "dangling.h", "dangling.h"},
    };
    for (const auto& c : kCases) {
        WriteFile(At("keys.h"), kOldOutput);
        fs::create_symlink("absent.h", At("dangling.h"));
        const RunResult result =
            RunPembakeUnderStrace((c.path.empty() ? "" : TracedPath(c.path)) +
                                      " -e inject=" + c.call + ":error=EINTR:when=1",
                                  {c.output, "k.pem"});
        EXPECT_NE(result.out.find("(INJECTED)"), std::string::npos) << c.call;
        EXPECT_EQ(result.status, 0) << c.call;
        EXPECT_EQ(result.err, "") << c.call;
        EXPECT_EQ(ReadFile(At(c.output)), header) << c.call;
        EXPECT_TRUE(fs::is_symlink(At("dangling.h"))) << c.call;
        fs::remove(At("dangling.h"));
        fs::remove(At("absent.h"));
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem", "keys.h"}))
            << c.call;
    }
#endif
}

// A read error on the old header is said as such, and the header stays.
TEST_F(OutputFileTest, AnOldHeaderThatCannotBeReadIsKept) {
#ifdef _WIN32
    GTEST_SKIP() << "needs strace";
#else
    if (!HaveStrace()) GTEST_SKIP() << "no strace";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("keys.h"), kOldOutput);
    const RunResult result = RunPembakeUnderStrace(
        TracedPath("keys.h") + " -e inject=read:error=EIO:when=1", {"keys.h", "k.pem"});
    EXPECT_NE(result.out.find("(INJECTED)"), std::string::npos);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: keys.h: cannot be read, so it is not replaced\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
    EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"k.pem", "keys.h"}));
#endif
}

// A run killed by SIGKILL during the write leaves its temporary file, which
// the next run for the same output removes; files there that pembake did not
// write (a planted one, a symlink) stay.
TEST_F(OutputFileTest, ADeadRunsTemporaryFileIsRemovedByTheNextRun) {
#ifdef _WIN32
    GTEST_SKIP() << "needs strace";
#else
    if (!HaveStrace()) GTEST_SKIP() << "no strace";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("keys.h"), kOldOutput);
    const RunResult killed =
        RunPembakeUnderStrace("-e inject=write:signal=SIGKILL:when=1", {"keys.h", "k.pem"});
    EXPECT_EQ(killed.status, 137);
    std::vector<std::string> names = FilesIn(At("."));
    ASSERT_EQ(names.size(), 4u);
    const std::string leftover = names[0];
    EXPECT_EQ(leftover.substr(0, 16), ".keys.h.pembake-");
    EXPECT_EQ(leftover.size(), 32u);
    EXPECT_EQ(leftover.find_first_not_of("0123456789abcdef", 16), std::string::npos);
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);

    WriteFile(At(".keys.h.pembake-planted"), "planted\n");
    fs::create_symlink("expected.h", At(".keys.h.pembake-link"));
    const RunResult next = RunPembake({"keys.h", "k.pem"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(ReadFile(At("keys.h")), header);
    EXPECT_EQ(FilesIn(At(".")),
              (std::vector<std::string>{".keys.h.pembake-link", ".keys.h.pembake-planted",
                                        "expected.h", "k.pem", "keys.h"}));
#endif
}

// In a container pembake may always be pid 1: the leftovers of earlier such
// runs never stop a run, and those that hold the start of a header (what a
// killed run leaves) are removed; the others stay.
TEST_F(OutputFileTest, LeftoversOfAnEarlierPid1NeverStopARun) {
#ifdef _WIN32
    GTEST_SKIP() << "needs unshare";
#else
    if (Run({"unshare", "-pf", "true"}).status != 0) GTEST_SKIP() << "cannot unshare -pf here";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    std::vector<std::string> kept = {"expected.h", "k.pem", "out.h"};
    for (int n = 0; n < 16; ++n) {
        const std::string name = ".out.h.pembake-1-" + std::to_string(n);
        WriteFile(At(name), n % 2 ? header.substr(0, 40 * n) : "x\n");
        if (n % 2 == 0) kept.push_back(name);
    }
    std::sort(kept.begin(), kept.end());
    const RunResult result = Run({"unshare", "-pf", PEMBAKE_EXE, "out.h", "k.pem"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(At("out.h")), header);
    EXPECT_EQ(FilesIn(At(".")), kept);
#endif
}

// Sixteen runs at once for one output, with leftovers of dead runs about:
// each ends well, the header is one of theirs, whole, and no temporary file
// stays, so that none removed another's live file.
TEST_F(OutputFileTest, ConcurrentWritersLeaveOneCompleteHeader) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell";
#else
    WriteFile(At("k0.pem"), kFixtureKeyPem);
    WriteFile(At("k1.pem"), kOtherKeyPem);
    ASSERT_EQ(RunPembake({"zero.h", "k0.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"one.h", "k1.pem"}).status, 0);
    const std::string headers[] = {ReadFile(At("zero.h")), ReadFile(At("one.h"))};
    for (int round = 0; round < 4; ++round) {
        WriteFile(At("keys.h"), kOldOutput);
        WriteFile(At(".keys.h.pembake-1-0"), headers[0].substr(0, 50));
        const RunResult result =
            Run({"/bin/sh", "-c",
                 "for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do "
                 "{ \"$0\" keys.h k$((i % 2)).pem || echo \"run $i: $?\"; } & done; wait",
                 PEMBAKE_EXE});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        const std::string keys = ReadFile(At("keys.h"));
        EXPECT_TRUE(keys == headers[0] || keys == headers[1]) << keys;
        EXPECT_EQ(FilesIn(At(".")),
                  (std::vector<std::string>{"k0.pem", "k1.pem", "keys.h", "one.h", "zero.h"}));
    }
#endif
}

// Under a stack of 64 KiB the old header and a response file are read all
// the same.
TEST_F(OutputFileTest, ASmallStackIsEnough) {
#ifdef _WIN32
    GTEST_SKIP() << "needs ulimit -s";
#else
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs a larger stack";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    WriteFile(At("keys.h"), kOldOutput);
    WriteFile(At("args"), "keys.h\nk.pem\n");
    const RunResult result =
        Run({"/bin/sh", "-c", "ulimit -s 64 && exec \"$0\" @args", PEMBAKE_EXE});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(At("keys.h")), ReadFile(At("expected.h")));
#endif
}

// Out of memory is said in words, with what was being done, at whatever
// point it runs out; the old header stays. A limit under which the tool
// cannot even start is passed over.
TEST_F(OutputFileTest, OutOfMemoryIsSaidInWords) {
#ifdef _WIN32
    GTEST_SKIP() << "needs ulimit -v";
#else
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more than any limit";
    WriteFile(At("keys.h"), kOldOutput);
    std::string args = "keys.h\n";
    std::vector<std::string> messages = {
        "Error: out of memory while reading the command line\n",
        "Error: out of memory while making the header for keys.h\n",
    };
    for (const std::string& path : WriteKeyFiles(20000)) {
        args += path + "\n";
        messages.push_back("Error: out of memory while reading " + path + "\n");
    }
    WriteFile(At("args"), args);
    int failures = 0;
    for (const char* limit : {"4000", "6000", "8000"}) {
        const std::string limited = "ulimit -v " + std::string(limit) + " && exec \"$0\" ";
        if (Run({"/bin/sh", "-c", limited + "--version", PEMBAKE_EXE}).status != 0) continue;
        const RunResult result = Run({"/bin/sh", "-c", limited + "@args", PEMBAKE_EXE});
        if (result.status == 0) continue;
        ++failures;
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_NE(std::find(messages.begin(), messages.end(), result.err), messages.end())
            << limit << ": " << result.err;
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput) << limit;
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"args", "k", "keys.h"}));
    }
    if (failures == 0) GTEST_SKIP() << "no limit made the run fail";
#endif
}

// A huge file that is no header (16 GiB, sparse) is refused from its first
// MiB, at once, and kept.
TEST_F(OutputFileTest, AHugeFileIsRefusedFromItsStart) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("x.bin"), "");
    std::error_code error;
    fs::resize_file(At("x.bin"), 16ull << 30, error);
    if (error) GTEST_SKIP() << "no room for a sparse file of 16 GiB: " << error.message();
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunPembake({"x.bin", "k.pem"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: x.bin: refusing to overwrite a file that pembake did not write\n");
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(fs::file_size(At("x.bin")), 16ull << 30);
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

// As root, the replacement keeps the old file's owner and group, as it keeps
// its mode. A process that may not set them (nobody, on a file of root's
// group) still replaces the file, which is then its own.
TEST_F(OutputFileTest, ReplacingKeepsTheOwnerAndGroupWhereItMay) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX owners and groups";
#else
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("keys.h"), kOldOutput);
    ASSERT_EQ(chown(At("keys.h").c_str(), 12345, 23456), 0);
    ASSERT_EQ(chmod(At("keys.h").c_str(), 0640), 0);
    const auto inode = InodeOf(At("keys.h"));
    ASSERT_EQ(RunPembake({"keys.h", "k.pem"}).status, 0);
    struct stat info {};
    ASSERT_EQ(stat(At("keys.h").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 23456u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(InodeOf(At("keys.h")), inode);
    EXPECT_EQ(ReadFile(At("keys.h")), header);

    std::vector<std::string> argv = PembakeAsNobody();
    if (argv.empty()) GTEST_SKIP() << "no setpriv to drop to another user";
    std::filesystem::create_directories(At("own"));
    ASSERT_EQ(chown(At("own").c_str(), 65534, 65534), 0);
    WriteFile(At("own/keys.h"), kOldOutput);
    ASSERT_EQ(chown(At("own/keys.h").c_str(), 65534, 0), 0);
    argv.insert(argv.end(), {"own/keys.h", "k.pem"});
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(stat(At("own/keys.h").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(ReadFile(At("own/keys.h")), header);
#endif
}

// A file planted under the name that an earlier version gave its temporary
// file, from the process id, as a file or as a symlink to a victim, must
// neither be written to, nor written through, nor removed.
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
        // After exec, pembake has the shell's PID.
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

// "-" is standard output, on every platform: nothing is created, and a file
// named - is reached as ./-.
TEST_F(OutputFileTest, ADashIsStandardOutput) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const RunResult result = RunPembake({"-", "k.pem"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ReadFile(At("expected.h")));
    EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem"}));
    ASSERT_EQ(RunPembake({"./-", "k.pem"}).status, 0);
    EXPECT_EQ(ReadFile(At("-")), ReadFile(At("expected.h")));
}

// The temporary file's name fits the file system's limit of 255 bytes for any
// output name that does: the output's part of it is cut short, and a
// character of several bytes is never cut in two.
TEST_F(OutputFileTest, AnOutputNameOfUpTo255BytesWorks) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    std::string cjk;
    while (cjk.size() < 249) cjk += u8"密";
    const std::string kNames[] = {std::string(248, 'k') + ".h", std::string(253, 'k') + ".h",
                                  cjk + "h"};
    for (const auto& name : kNames) {
        const auto path = At("") / std::filesystem::u8path(name);
        for (const bool exists : {false, true}) {
            if (exists) WriteFile(path, kOldOutput);
            const RunResult result = RunPembake({name, "k.pem"});
            EXPECT_EQ(result.status, 0) << name.size() << " bytes: " << result.err;
            EXPECT_EQ(ReadFile(path), header) << name.size() << " bytes";
        }
    }
#ifndef _WIN32
    EXPECT_EQ(FilesIn(At(".")),
              (std::vector<std::string>{"expected.h", "k.pem", kNames[0], kNames[1], kNames[2]}));
#endif
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are written through
// the descriptor that the shell opened, never opened again nor replaced.
TEST_F(OutputFileTest, DescriptorsAreWrittenThroughAsTheyAre) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/fd and /proc/self/fd are POSIX names";
#else
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string kEarlier = "an earlier line\n";
    const struct {
        std::string command;  // run by /bin/sh, with pembake as $0
        int status;
        std::string err;
        std::string log;  // what log holds afterwards
    } kCases[] = {
        {"\"$0\" /dev/stdout k.pem >>log", 0, "", kEarlier + header},
        {"\"$0\" /dev/stderr k.pem 2>>log", 0, "", kEarlier + header},
        {"\"$0\" /dev/fd/3 k.pem 3>>log", 0, "", kEarlier + header},
        {"\"$0\" /proc/self/fd/1 k.pem >>log", 0, "", kEarlier + header},
        {"\"$0\" /dev/fd/7 k.pem 7>&-", 1, "Error: cannot write to /dev/fd/7\n", kEarlier},
        {"\"$0\" /dev/fd/3 k.pem 3<log", 1, "Error: cannot write to /dev/fd/3\n", kEarlier},
        // Never read, since reading the pipe would wait for ever; log gets
        // pembake's status, which the pipe would hide.
        {"{ \"$0\" --check /dev/stdout k.pem; echo \"status $?\" >>log; } | cat", 0,
         "Error: /dev/stdout is out of date\n"
         "  it is a stream that --check does not read\n"
         "  regenerate it with: pembake /dev/stdout k.pem\n",
         kEarlier + "status 1\n"},
    };
    for (const auto& c : kCases) {
        WriteFile(At("log"), kEarlier);
        const RunResult result = Run({"/bin/sh", "-c", c.command, PEMBAKE_EXE});
        EXPECT_EQ(result.status, c.status) << c.command;
        EXPECT_EQ(result.err, c.err) << c.command;
        EXPECT_EQ(ReadFile(At("log")), c.log) << c.command;
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem", "log"}));
    }
#endif
}

// What --check says, and the status it ends with: 0 up to date, 1 out of
// date with what differs and the command that regenerates the output, 2 when
// the check cannot be made. It never writes: the output's bytes and mtime
// stay, and a missing output stays missing.
TEST_F(OutputFileTest, CheckSaysWhatDiffersAndTouchesNothing) {
    std::filesystem::create_directories(At("changed"));
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("other.pem"), kOtherKeyPem);
    WriteFile(At("changed/k.pem"), kOtherKeyPem);
    WriteFile(At("weak.hex"), "01" + std::string(62, '0'));
    WriteFile(At("a-b.pem"), kFixtureKeyPem);
    WriteFile(At("opts.rsp"), "--check\n");
    ASSERT_EQ(RunPembake({"keys.h", "k.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"two.h", "k.pem", "other.pem"}).status, 0);
    const std::string header = ReadFile(At("keys.h"));
    const auto past = std::filesystem::last_write_time(At("keys.h")) - std::chrono::hours(1);
    std::filesystem::last_write_time(At("keys.h"), past);
    const std::string kOutOfDate = "Error: keys.h is out of date\n";
    const std::string kRegenerate = "  regenerate it with: pembake ";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } kCases[] = {
        {{"--check", "keys.h", "k.pem"}, 0, ""},
        {{"--check", "--bytes", "keys.h", "k.pem"},
         1,
         kOutOfDate + "  it lacks each key's bytes, which --bytes adds\n" + kRegenerate +
             "--bytes keys.h k.pem\n"},
        {{"--namespace", "k", "--check", "keys.h", "k.pem"},
         1,
         kOutOfDate + "  it declares its keys in no namespace, this command in namespace k\n" +
             kRegenerate + "--namespace k keys.h k.pem\n"},
        {{"--check", "keys.h", "other.pem"},
         1,
         kOutOfDate + "  keys added: other\n  keys removed: k\n" + kRegenerate +
             "keys.h other.pem\n"},
        {{"--check", "keys.h", "changed/k.pem"},
         1,
         kOutOfDate + "  keys changed: k\n" + kRegenerate + "keys.h changed/k.pem\n"},
        {{"--check", "two.h", "other.pem", "k.pem"},
         1,
         "Error: two.h is out of date\n  the keys are in another order\n" + kRegenerate +
             "two.h other.pem k.pem\n"},
        {{"--check", "my keys.h", "k.pem"},
         1,
         "Error: my keys.h is out of date\n  it does not exist\n" + kRegenerate +
             "'my keys.h' k.pem\n"},
        {{"@opts.rsp", "keys.h", "other.pem"},
         1,
         kOutOfDate + "  keys added: other\n  keys removed: k\n"
                      "  regenerate it with the same command without --check\n"},
        // The check cannot be made.
        {{"--check", "keys.h", "weak.hex"},
         2,
         "Error: weak.hex: weak Ed25519 public key (a point of small order), under which "
         "signatures can be forged\n"},
        {{"@opts.rsp", "keys.h", "missing.pem"}, 2, "Error: Cannot open: missing.pem\n"},
        {{"--check", "keys.h", "a-b.pem"},
         2,
         "Error: a-b.pem gives the key name \"a-b\", which is not a C++ identifier: it holds "
         "\"-\"\n"},
        {{"--check", "--bogus", "keys.h", "k.pem"},
         2,
         "Error: unknown option: --bogus\nUsage: pembake <output.h> <key1.pem> [key2.pem ...]\n"},
        {{"--check", "keys.h"}, 2, "Usage: pembake <output.h> <key1.pem> [key2.pem ...]\n"},
    };
    for (const auto& c : kCases) {
        const RunResult result = RunPembake(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[c.args.size() - 2];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(At("keys.h")), header);
        EXPECT_EQ(std::filesystem::last_write_time(At("keys.h")), past);
    }
    EXPECT_FALSE(std::filesystem::exists(At("my keys.h")));
}

// What --check makes of what the output holds. A copy of the header with CRLF
// line ends or a leading byte order mark, as a checkout or an editor makes
// it, is up to date, and a run leaves it as it is; an empty or a cut header
// is out of date.
TEST_F(OutputFileTest, CheckTakesCopiesAndRefusesCutHeaders) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    std::string crlf;
    for (const char c : header) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    const std::string kBom = "\xEF\xBB\xBF";
    const std::string kDiffers = "its text differs from the header that this command gives";
    const struct {
        std::string contents;
        std::string difference;  // empty when up to date
    } kCases[] = {
        {header, ""},
        {crlf, ""},
        {kBom + header, ""},
        {kBom + crlf, ""},
        {"", "it is empty"},
        {header.substr(0, header.size() / 2), "it is cut short"},
        {header.substr(0, header.size() - 1), "it is cut short"},
        {crlf.substr(0, crlf.size() - 2), "it is cut short"},
        {header + "\n", kDiffers},
        {header.substr(0, header.size() - 1) + "\r", "it is cut short"},
        {kBom + kBom + header, "it is no header that pembake wrote"},
        {"int x;\n", "it is no header that pembake wrote"},
        {kOldOutput, "keys added: k\n  keys removed: old"},
    };
    for (const auto& c : kCases) {
        WriteFile(At("keys.h"), c.contents);
        const RunResult result = RunPembake({"--check", "keys.h", "k.pem"});
        EXPECT_EQ(result.status, c.difference.empty() ? 0 : 1) << c.contents;
        EXPECT_EQ(result.err, c.difference.empty()
                                  ? ""
                                  : "Error: keys.h is out of date\n  " + c.difference +
                                        "\n  regenerate it with: pembake keys.h k.pem\n")
            << c.contents;
        if (!c.difference.empty()) continue;
        const auto past = std::filesystem::last_write_time(At("keys.h")) - std::chrono::hours(1);
        std::filesystem::last_write_time(At("keys.h"), past);
        const RunResult run = RunPembake({"keys.h", "k.pem"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(At("keys.h")), c.contents);
        EXPECT_EQ(std::filesystem::last_write_time(At("keys.h")), past);
    }
}

// --check reads nothing that may make it wait: a FIFO with no writer, a
// device, standard output. Each is out of date at once.
TEST_F(OutputFileTest, CheckNeverWaitsOnAStreamOrADevice) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    const std::string kNotRegular =
        "it is no regular file (a device or a FIFO, say), which --check does not read";
    // An empty difference for a device that a machine may lack, which then
    // does not exist: either way the check ends at once.
#ifdef _WIN32
    const std::vector<std::pair<std::string, std::string>> kOutputs = {
        {"NUL", kNotRegular},
        {"AUX", ""},
        {"COM1", ""},
        {"-", "it is a stream that --check does not read"}};
#else
    ASSERT_EQ(mkfifo(At("out.fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> kOutputs = {
        {"out.fifo", kNotRegular},
        {"/dev/null", kNotRegular},
        {"-", "it is a stream that --check does not read"}};
#endif
    for (const auto& [output, difference] : kOutputs) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = RunPembake({"--check", output, "k.pem"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << output;
        EXPECT_EQ(result.status, 1) << output;
        EXPECT_EQ(result.out, "");
        const std::string firstLine = "Error: " + output + " is out of date\n";
        if (difference.empty()) {
            EXPECT_EQ(result.err.substr(0, firstLine.size()), firstLine) << output;
        } else {
            EXPECT_EQ(result.err, firstLine + "  " + difference +
                                      "\n  regenerate it with: pembake " + output + " k.pem\n");
        }
    }
}

// An output that pembake may not read cannot be checked. Root reads any
// file, so as root the run drops to the nobody user.
TEST_F(OutputFileTest, CheckOfAnUnreadableOutputEndsWith2) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX permission bits";
#else
    std::vector<std::string> argv = {PEMBAKE_EXE};
    if (geteuid() == 0) argv = PembakeAsNobody();
    if (argv.empty()) GTEST_SKIP() << "running as root, and no setpriv to drop to another user";
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("keys.h"), kOldOutput);
    ASSERT_EQ(chmod(At("keys.h").c_str(), 0), 0);
    argv.insert(argv.end(), {"--check", "keys.h", "k.pem"});
    const RunResult result = Run(argv);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Error: cannot read keys.h to check it\n");
#endif
}

}  // namespace
}  // namespace pembake::test

namespace pembake::test {
namespace {

// The absolute path of the folder that holds file, with the platform's separators.
std::string AbsoluteWorkFolder(const std::filesystem::path& file) {
    return std::filesystem::absolute(file.parent_path()).make_preferred().string();
}

// Another program may hold a file open without sharing it, as Windows lets
// it: a key file or the header so held is tried again for about a second and
// then said to be in use, and the header stays; one let go of meanwhile is
// read.
TEST_F(OutputFileTest, AFileHeldWithoutSharingIsTriedAgain) {
#ifndef _WIN32
    GTEST_SKIP() << "only Windows lets a program hold a file without sharing it";
#else
    const auto hold = [this](const char* name) {
        return CreateFileW(At(name).wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("held.pem"), kOtherKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const struct {
        const char* held;
        std::vector<std::string> args;
        std::string err;
        int status;  // 2 where --check cannot be made
    } kCases[] = {
        {"keys.h", {"keys.h", "k.pem"}, "Error: keys.h: in use by another program\n", 1},
        {"keys.h", {"--check", "keys.h", "k.pem"}, "Error: keys.h: in use by another program\n", 2},
        {"held.pem", {"keys.h", "held.pem"}, "Error: held.pem: in use by another program\n", 1},
    };
    for (const auto& c : kCases) {
        WriteFile(At("keys.h"), kOldOutput);
        const HANDLE handle = hold(c.held);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = RunPembake(c.args);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        CloseHandle(handle);
        EXPECT_EQ(result.status, c.status) << c.held;
        EXPECT_EQ(result.err, c.err);
        EXPECT_GE(elapsed, std::chrono::milliseconds(900)) << c.held;
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput) << c.held;
    }

    WriteFile(At("keys.h"), kOldOutput);
    HANDLE handle = hold("keys.h");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const HANDLE release = CreateThread(
        nullptr, 0,
        [](void* held) -> DWORD {
            Sleep(300);
            CloseHandle(static_cast<HANDLE>(held));
            return 0;
        },
        handle, 0, nullptr);
    ASSERT_NE(release, nullptr);
    const RunResult result = RunPembake({"keys.h", "k.pem"});
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(At("keys.h")), header);
#endif
}

// Of the leftovers beside the output, a run removes only those of a dead run
// for the same output that hold the start of a header: not one that a live
// run holds (flock(1) holds its lock on POSIX, an open handle on Windows),
// not one of another output, not one that holds something else. On Windows a
// leftover is also written an hour ago, since a run that lets go of its file
// for the rename is not told from a dead one by a handle; one of a minute
// ago stays.
TEST_F(OutputFileTest, OnlyADeadRunsTemporaryFileIsRemoved) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string start = header.substr(0, 60);
    WriteFile(At("keys.h"), kOldOutput);
    std::vector<std::string> kept = {".keys.h.pembake-1-1",
                                     ".keys.h.pembake-live",
                                     ".other.h.pembake-1-0",
                                     "expected.h",
                                     "k.pem",
                                     "keys.h"};
    const struct {
        std::string name;
        std::string contents;
        std::chrono::minutes age;
    } kLeftovers[] = {
        {".keys.h.pembake-1-0", start, std::chrono::minutes(60)},
        {".keys.h.pembake-1-1", "x\n", std::chrono::minutes(60)},
        {".keys.h.pembake-1-2", start, std::chrono::minutes(1)},
        {".keys.h.pembake-live", start, std::chrono::minutes(60)},
        {".other.h.pembake-1-0", start, std::chrono::minutes(60)},
    };
    for (const auto& leftover : kLeftovers) {
        WriteFile(At(leftover.name), leftover.contents);
        fs::last_write_time(At(leftover.name),
                            fs::last_write_time(At(leftover.name)) - leftover.age);
    }
#ifdef _WIN32
    kept.insert(kept.begin() + 1, ".keys.h.pembake-1-2");
    const HANDLE live = CreateFileW(At(".keys.h.pembake-live").wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    const RunResult result = RunPembake({"keys.h", "k.pem"});
    CloseHandle(live);
#else
    if (Run({"/bin/sh", "-c", "command -v flock"}).status != 0) GTEST_SKIP() << "no flock";
    const RunResult result = Run({"flock", ".keys.h.pembake-live", PEMBAKE_EXE, "keys.h", "k.pem"});
#endif
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(At("keys.h")), header);
    EXPECT_EQ(FilesIn(At(".")), kept);
    EXPECT_EQ(ReadFile(At(".keys.h.pembake-live")), start);
}

// Devices take the header in place: nothing is created or renamed beside them.
TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndNothingElse) {
#ifdef _WIN32
    const std::string kDevices[] = {"NUL", "nul", "\\\\.\\NUL", "//./nul"};
#else
    const std::string kDevices[] = {"/dev/null"};
#endif
    WriteFile(At("k.pem"), kFixtureKeyPem);
    for (const auto& device : kDevices) {
        const RunResult result = RunPembake({device, "k.pem"});
        EXPECT_EQ(result.status, 0) << device;
        EXPECT_EQ(result.out, "") << device;
        EXPECT_EQ(result.err, "") << device;
        EXPECT_EQ(FilesIn(At(".")), std::vector<std::string>{"k.pem"}) << device;
    }
}

// Windows's read-only attribute means "do not change": a header that needs
// changing is refused and kept, and an unchanged one passes. On POSIX the
// folder's permission decides, and the replacement keeps the mode.
TEST_F(OutputFileTest, AReadOnlyHeader) {
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("same.h"), header);
    WriteFile(At("keys.h"), kOldOutput);
    const auto kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const char* name : {"same.h", "keys.h"})
        fs::permissions(At(name), kWrite, fs::perm_options::remove);

    const RunResult same = RunPembake({"same.h", "k.pem"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.err, "");
    const RunResult changed = RunPembake({"keys.h", "k.pem"});
#ifdef _WIN32
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.err, "Error: keys.h: read-only; pembake does not replace it\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
#else
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(ReadFile(At("keys.h")), header);
    EXPECT_EQ(fs::status(At("keys.h")).permissions() & kWrite, fs::perms::none);
#endif
    EXPECT_EQ(FilesIn(At(".")),
              (std::vector<std::string>{"expected.h", "k.pem", "keys.h", "same.h"}));
    for (const char* name : {"same.h", "keys.h"})
        fs::permissions(At(name), fs::perms::owner_write, fs::perm_options::add);
}

// \\?\ and //?/ paths, built from the work folder's absolute path, for a new,
// an unchanged and a changed output, and for the key file.
TEST_F(OutputFileTest, ExtendedLengthPathsWork) {
#ifndef _WIN32
    GTEST_SKIP() << "\\\\?\\ paths are Windows's";
#else
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    std::string folder = AbsoluteWorkFolder(At("k.pem"));
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    for (const std::string& prefix : {"\\\\?\\" + folder + "\\", "//?/" + forward + "/"}) {
        const RunResult created = RunPembake({prefix + "keys.h", prefix + "k.pem"});
        EXPECT_EQ(created.status, 0) << prefix << ": " << created.err;
        EXPECT_EQ(ReadFile(At("keys.h")), header) << prefix;

        const auto past = fs::last_write_time(At("keys.h")) - std::chrono::hours(1);
        fs::last_write_time(At("keys.h"), past);
        const RunResult unchanged = RunPembake({prefix + "keys.h", "k.pem"});
        EXPECT_EQ(unchanged.status, 0) << prefix << ": " << unchanged.err;
        EXPECT_EQ(fs::last_write_time(At("keys.h")), past) << prefix;

        WriteFile(At("keys.h"), kOldOutput);
        const RunResult changed = RunPembake({prefix + "keys.h", "k.pem"});
        EXPECT_EQ(changed.status, 0) << prefix << ": " << changed.err;
        EXPECT_EQ(ReadFile(At("keys.h")), header) << prefix;

        // The key-file check holds as for any path.
        const RunResult key = RunPembake({prefix + "k.pem", "k.pem"});
        EXPECT_EQ(key.status, 1);
        EXPECT_EQ(key.err,
                  "Error: " + prefix + "k.pem: refusing to overwrite a PEM file with a header\n");
        EXPECT_EQ(ReadFile(At("k.pem")), kFixtureKeyPem);
        EXPECT_EQ(FilesIn(At(".")), (std::vector<std::string>{"expected.h", "k.pem", "keys.h"}));
        fs::remove(At("keys.h"));
    }
#endif
}

// A path of 300 characters, past Windows's MAX_PATH of 260, relative and
// absolute, for the output and the key file.
TEST_F(OutputFileTest, APathOf300CharactersWorks) {
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    const std::string part(99, 'd');
    const std::string relative = part + "/" + part + "/" + part;  // 299 characters
    fs::create_directories(At(relative));
    WriteFile(At(relative + "/k.pem"), kFixtureKeyPem);
    const std::string absolute = AbsoluteWorkFolder(At("k.pem")) + "/" + relative;
    for (const std::string& folder : {relative, absolute}) {
        const RunResult created = RunPembake({folder + "/keys.h", folder + "/k.pem"});
        EXPECT_EQ(created.status, 0) << created.err;
        EXPECT_EQ(ReadFile(At(relative + "/keys.h")), header);
        WriteFile(At(relative + "/keys.h"), kOldOutput);
        const RunResult changed = RunPembake({folder + "/keys.h", "k.pem"});
        EXPECT_EQ(changed.status, 0) << changed.err;
        EXPECT_EQ(ReadFile(At(relative + "/keys.h")), header);
#ifndef _WIN32
        // msvcrt's directory listing, under the test, stops at MAX_PATH.
        EXPECT_EQ(FilesIn(At(relative)), (std::vector<std::string>{"k.pem", "keys.h"}));
#endif
        fs::remove(At(relative + "/keys.h"));
    }
}

// Links on Windows as on POSIX: the file that the link leads to is replaced
// and the link stays; a dangling link gets its target created.
TEST_F(OutputFileTest, ASymlinkedOutputKeepsItsLink) {
    namespace fs = std::filesystem;
    WriteFile(At("k.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"expected.h", "k.pem"}).status, 0);
    const std::string header = ReadFile(At("expected.h"));
    WriteFile(At("real.h"), kOldOutput);
    std::error_code error;
    fs::create_symlink("real.h", At("link.h"), error);
    if (!error) fs::create_symlink("absent.h", At("dangling.h"), error);
    if (error) GTEST_SKIP() << "cannot make a symlink here: " << error.message();
    // A chain of two dangling links: the last one's target is created.
    if (!error) fs::create_symlink("middle.h", At("chain.h"), error);
    if (!error) fs::create_symlink("end.h", At("middle.h"), error);
    if (error) GTEST_SKIP() << "cannot make a symlink here: " << error.message();
    for (const char* link : {"link.h", "dangling.h", "chain.h"}) {
        const RunResult result = RunPembake({link, "k.pem"});
        EXPECT_EQ(result.status, 0) << link << ": " << result.err;
        EXPECT_TRUE(fs::is_symlink(At(link))) << link;
    }
    EXPECT_EQ(ReadFile(At("real.h")), header);
    EXPECT_EQ(ReadFile(At("absent.h")), header);
    EXPECT_EQ(ReadFile(At("end.h")), header);
    EXPECT_EQ(fs::read_symlink(At("link.h")), "real.h");
    EXPECT_EQ(fs::read_symlink(At("chain.h")), "middle.h");
    EXPECT_EQ(fs::read_symlink(At("middle.h")), "end.h");
    EXPECT_EQ(FilesIn(At(".")),
              (std::vector<std::string>{"absent.h", "chain.h", "dangling.h", "end.h", "expected.h",
                                        "k.pem", "link.h", "middle.h", "real.h"}));
}

}  // namespace
}  // namespace pembake::test
