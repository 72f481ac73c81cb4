// Runs the built pembake as a real process: its arguments, options, messages
// and exit status.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "command_line.h"
#include "key_name.h"
#include "key_set.h"
#include "test_support.h"

namespace pembake::test {
namespace {

const std::string kUsage = "Usage: pembake <output.h> <key1.pem> [key2.pem ...]\n";

class CommandLineTest : public TempDirTest {
protected:
    // The tool refuses the namespace in either form, before any key is read.
    void ExpectTheToolRefusesTheNamespace(const std::string& name) const {
        for (const auto& args :
             {std::vector<std::string>{"--namespace", name, "keys.h", "missing.pem"},
              std::vector<std::string>{"--namespace=" + name, "keys.h", "missing.pem"}}) {
            const RunResult result = RunPembake(args);
            EXPECT_EQ(result.status, 1) << name;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Error: invalid namespace: " + name + "\n");
        }
        EXPECT_FALSE(std::filesystem::exists(At("keys.h")));
    }
};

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
    WriteFile(At("release.pem"), kFixtureKeyPem);
    const RunResult result = RunPembake({"keys.h", "release.pem"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_EQ(header.size(), 469u);
    EXPECT_EQ(header.substr(187),
              ConstantLine("release", kFixtureKeyHex) +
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
    for (const char c : kFixtureKeyPem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(At("lf.pem"), kFixtureKeyPem);
    WriteFile(At("crlf.pem"), crlf);
    ASSERT_EQ(RunPembake({"lf.h", "lf.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"crlf.h", "crlf.pem"}).status, 0);
    EXPECT_NE(ReadFile(At("crlf.h")).find(ConstantLine("crlf", kFixtureKeyHex)), std::string::npos);
    EXPECT_EQ(ReadFile(At("crlf.h")).size(), ReadFile(At("lf.h")).size() + 6);
}

// Folders and files named in Cyrillic, CJK and accented Latin: every path
// opens, and the names reach the header and the messages as UTF-8, the same
// bytes on every platform.
TEST_F(CommandLineTest, TakesUnicodePathsAndWritesTheirNamesAsUtf8) {
    const std::string kKeys[] = {u8"ключи/ключ.pem", u8"用户/keys/密钥.pem", u8"café.pem"};
    for (const auto& key : kKeys) {
        const auto path = At("") / std::filesystem::u8path(key);
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, kFixtureKeyPem);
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
        "keys/release.pem", "keys\\beta.pem", "noext", "dir.d/key", "dir.d/k2.pub",
    };
    const std::vector<std::string> kNames = {"release", "beta", "noext", "key", "k2"};
    std::vector<std::string> args = {"keys.h"};
    for (const auto& path : kPaths) {
        WriteFile(At(path), kFixtureKeyPem);
        args.push_back(path);
    }
    ASSERT_EQ(RunPembake(args).status, 0);

    std::string constants;
    std::string entries;
    for (const auto& name : kNames) {
        constants += ConstantLine(name, kFixtureKeyHex);
        entries += EntryLine(name);
    }
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_NE(header.find(constants + "\n"), std::string::npos) << header;
    EXPECT_NE(header.find("AllDefaultKeys = {{\n" + entries + "}};\n"), std::string::npos);
    EXPECT_NE(header.find("AllDefaultKeysSize = 5;\n"), std::string::npos);
}

// Names that would give a header that does not compile are refused after the
// keys are read and before the output is touched; the tables of names are in
// key_name_test.cpp.
TEST_F(CommandLineTest, NamesThatWouldNotCompileAreRefused) {
    std::filesystem::create_directories(At("old"));
    WriteFile(At("release-2024.pem"), kFixtureKeyPem);
    WriteFile(At("k.pem"), kFixtureKeyPem);
    WriteFile(At("old/k.pem"), kOtherKeyPem);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } kCases[] = {
        {{"keys.h", "release-2024.pem"},
         "Error: release-2024.pem gives the key name \"release-2024\", which is not a C++ "
         "identifier: it holds \"-\"\n"},
        {{"keys.h", "k.pem", "old/k.pem"},
         "Error: key files k.pem and old/k.pem both give the key name \"k\"; the keys of one "
         "header need distinct names\n"},
        {{"keys.h", "k.pem", "k.pem"},
         "Error: key files k.pem and k.pem both give the key name \"k\"; the keys of one "
         "header need distinct names\n"},
    };
    for (const auto& c : kCases) {
        for (const bool exists : {false, true}) {
            std::filesystem::remove(At("keys.h"));
            if (exists) WriteFile(At("keys.h"), kOldOutput);
            const RunResult result = RunPembake(c.args);
            EXPECT_EQ(result.status, 1) << c.args.back();
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(std::filesystem::exists(At("keys.h")), exists);
            if (exists) {
                EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
            }
        }
    }
}

TEST_F(CommandLineTest, EachKeyFailureIsReportedAndLeavesTheOutputAlone) {
    std::filesystem::create_directories(At("sub/folder.pem"));
    WriteFile(At("good.pem"), kFixtureKeyPem);
    WriteFile(At("empty.pem"), "");
    WriteFile(At("private.pem"),
              "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----\n");
    WriteFile(At("nokey.pem"), ReadFile(SourcePath("tests/data/rsa_public.pem")));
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

// Enough keys for the check to run on several threads: the first bad key in
// argument order is the one reported, and the output stays as it was.
TEST_F(CommandLineTest, OfManyKeysTheFirstBadOneInOrderIsReported) {
    std::vector<std::string> args = {"keys.h"};
    for (std::size_t i = 0; i < 4 * kKeysForThreads; ++i) {
        args.push_back("k" + std::to_string(i) + ".pem");
        WriteFile(At(args.back()), i % 3 == 0 ? kOtherKeyPem : kFixtureKeyPem);
    }
    const std::string kSmallOrder = PemOf(std::string("\x01", 1) + std::string(31, '\0'));
    WriteFile(At(args[3 * kKeysForThreads]), kSmallOrder);
    WriteFile(At(args[kKeysForThreads + 5]), kSmallOrder);
    WriteFile(At("keys.h"), kOldOutput);
    const RunResult result = RunPembake(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + args[kKeysForThreads + 5] +
                              ": weak Ed25519 public key (a point of small order), under which "
                              "signatures can be forged\n");
    EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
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
    WriteFile(At("first.pem"), kFixtureKeyPem);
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
        out << kFixtureKeyPem << std::flush;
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

TEST_F(CommandLineTest, OptionsComeBeforeTheOutputPath) {
    WriteFile(At("k.pem"), kFixtureKeyPem);
    std::filesystem::create_directories(At("--keys"));
    WriteFile(At("--keys/x.pem"), kFixtureKeyPem);
    const std::string kInvalid = "Error: invalid namespace: ";
    const std::string kLate =
        "  options go before the output path: pembake [options] <output.h> <key files>\n";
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
        // main below the top, and names that only hold a refused word.
        {{"--namespace=app::main::linux_keys", "h.h", "k.pem"},
         0,
         "",
         "h.h",
         "app::main::linux_keys"},
        {{"--namespace=a_b::Linux::std2::_k", "i.h", "k.pem"},
         0,
         "",
         "i.h",
         "a_b::Linux::std2::_k"},
        {{"--", "--d.h", "k.pem"}, 0, "", "--d.h", ""},
        {{"e.h", "--keys/x.pem"}, 0, "", "e.h", ""},
        {{"--", "-o.h", "k.pem"}, 0, "", "-o.h", ""},
        {{"-o.h", "k.pem"}, 1, "Error: unknown option: -o.h\n" + kUsage, "", ""},
        {{"-x", "g.h", "k.pem"}, 1, "Error: unknown option: -x\n" + kUsage, "", ""},
        {{"--bytes", "-n", "g.h", "k.pem"}, 1, "Error: unknown option: -n\n" + kUsage, "", ""},
        {{"f.h", "--namespace", "x"}, 1, "Error: Cannot open: --namespace\n" + kLate, "", ""},
        {{"g.h", "k.pem", "--bytes"}, 1, "Error: Cannot open: --bytes\n" + kLate, "", ""},
        {{"g.h", "-h"}, 1, "Error: Cannot open: -h\n" + kLate, "", ""},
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
        EXPECT_NE(header.find(ConstantLine(KeyNameFromPath(c.args.back()), kFixtureKeyHex)),
                  std::string::npos);
    }
    // No error left a file behind.
    EXPECT_FALSE(std::filesystem::exists(At("g.h")));
}

// What ParseCommandLine refuses the arguments with, or "" when it takes them.
// The tables of refused names go through it in this process: a process for
// each would take most of a minute under Wine.
std::string ParseRefusal(const std::vector<std::string>& args) {
    try {
        ParseCommandLine(args);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST_F(CommandLineTest, AnInvalidNamespaceIsRefusedBeforeAnyKeyIsRead) {
    // clang-format off
    const std::string kNames[] = {
        "1keys", "a::", "::a", "a:::b", "a::::b", "a b", "a-b", "a.b", "class", "a::new", "keys!",
        "ключ", "a::1b", ":", "a:b",
        // Reserved to the implementation: a double underscore anywhere, an
        // underscore and a capital letter at the start, std.
        "a__b", "__keys", "keys__", "a::b__c", "_Keys", "_A", "a::_K", "std", "std::keys", "a::std",
        // Beside the program's main function.
        "main", "main::keys",
        // Macros in GCC's and Clang's GNU modes.
        "linux", "unix", "app::linux", "i386", "mips", "sparc", "sun",
    };
    // clang-format on
    for (const auto& name : kNames) {
        EXPECT_EQ(ParseRefusal({"--namespace", name, "keys.h", "missing.pem"}),
                  "invalid namespace: " + name);
        EXPECT_EQ(ParseRefusal({"--namespace=" + name, "keys.h", "missing.pem"}),
                  "invalid namespace: " + name);
    }
    ExpectTheToolRefusesTheNamespace(kNames[0]);
}

// Every word that C++17 or C++20 reserves, which no namespace may be named after.
TEST_F(CommandLineTest, EveryKeywordIsRefusedAsANamespace) {
    // clang-format off
    const std::string kKeywords[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "char16_t", "char32_t", "class", "compl", "const", "const_cast",
        "constexpr", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast",
        "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_assert",
        "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
        "volatile", "wchar_t", "while", "xor", "xor_eq",
        "char8_t", "concept", "consteval", "constinit", "co_await", "co_return", "co_yield",
        "requires",
    };
    // clang-format on
    for (const auto& keyword : kKeywords) {
        for (const std::string& name : {keyword, "a::" + keyword}) {
            EXPECT_EQ(ParseRefusal({"--namespace=" + name, "keys.h", "missing.pem"}),
                      "invalid namespace: " + name);
        }
    }
    ExpectTheToolRefusesTheNamespace("a::" + kKeywords[0]);
}

// The header without options, with the namespace's two insertions: after the
// includes' comment and its blank line, and at the end.
TEST_F(CommandLineTest, WritesTheNamespacedHeader) {
    WriteFile(At("release.pem"), kFixtureKeyPem);
    ASSERT_EQ(RunPembake({"plain.h", "release.pem"}).status, 0);
    ASSERT_EQ(RunPembake({"--namespace", "app::update_keys", "keys.h", "release.pem"}).status, 0);
    const std::string plain = ReadFile(At("plain.h"));
    const std::size_t afterComment = plain.find("struct DefaultKey {");
    ASSERT_EQ(afterComment, 109u);
    EXPECT_EQ(ReadFile(At("keys.h")),
              plain.substr(0, afterComment) + "namespace app::update_keys {\n\n" +
                  plain.substr(afterComment) + "\n}  // namespace app::update_keys\n");
}

// The key number 01 02 ... 08 as minisign prints it, a little-endian number.
const std::string kKeyNumberAsMinisignPrintsIt = "0807060504030201";

TEST_F(CommandLineTest, ListGivesTheSameLinesForTheKeyFilesAndTheirHeader) {
    WriteFile(At("release.pem"), kFixtureKeyPem);
    WriteFile(
        At("signed.pub"),
        SignatureToolFileOf(kOtherKeyBytes, "minisign public key " + kKeyNumberAsMinisignPrintsIt));
    const RunResult files = RunPembake({"--list", "release.pem", "signed.pub"});
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.err, "");
    // Name, fingerprint, hex digits and, where the format has one, key id.
    const std::size_t firstEnd = files.out.find('\n');
    const std::string first = files.out.substr(0, firstEnd + 1);
    EXPECT_EQ(first.substr(0, 15), "release SHA256:");
    EXPECT_EQ(first.substr(15 + 43), " " + kFixtureKeyHex + "\n");
    EXPECT_EQ(files.out.substr(firstEnd + 1, 14), "signed SHA256:");
    EXPECT_EQ(files.out.substr(firstEnd + 1 + 14 + 43),
              " " + kOtherKeyHex + " " + kKeyNumberAsMinisignPrintsIt + "\n");

    ASSERT_EQ(RunPembake({"--fingerprints", "--bytes", "--namespace", "app", "keys.h",
                          "release.pem", "signed.pub"})
                  .status,
              0);
    const std::string header = ReadFile(At("keys.h"));
    EXPECT_NE(header.find("// release: " + first.substr(8, 7 + 43) + " (PEM)\n"),
              std::string::npos);
    // A checkout's CRLF copy lists the same; a header changed by hand is no
    // header that pembake wrote, and is refused as a key file would be.
    std::string crlf;
    for (const char c : header) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(At("copy.h"), crlf);
    std::string edited = header;
    edited[edited.find(kFixtureKeyHex)] ^= 1;
    WriteFile(At("edited.h"), edited);
    const RunResult listed = RunPembake({"--list", "keys.h", "copy.h", "edited.h"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "Error: No PEM body found in: edited.h\n");
    const RunResult both = RunPembake({"--list", "keys.h", "copy.h"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, files.out + files.out);
}

TEST_F(CommandLineTest, ListTakesNoHeaderOptionsAndAtLeastOneFile) {
    const RunResult bare = RunPembake({"--list"});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err, "Usage: pembake --list <key file or header> [...]\n");
    for (const char* option : {"--check", "--bytes", "--fingerprints"}) {
        const RunResult result = RunPembake({"--list", option, "release.pem"});
        EXPECT_EQ(result.status, option == std::string("--check") ? 2 : 1) << option;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "Error: --list writes no header: --check, --bytes, --fingerprints and "
                  "--namespace do not go with it\n");
    }
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutput) {
    const RunResult help = RunPembake({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    for (const char* mention :
         {"--namespace NAME", "--bytes", "--check", "--fingerprints", "--list FILE...",
          "--allow-test-keys", "--help", "--version", "--  ", "@FILE", "@@x", "Exit status"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;

    // -h is --help, wherever it stands among the options, and writes no file.
    for (const auto& args : {std::vector<std::string>{"-h"},
                             std::vector<std::string>{"--bytes", "-h", "out.h", "k.pem"}}) {
        const RunResult shortHelp = RunPembake(args);
        EXPECT_EQ(shortHelp.status, 0);
        EXPECT_EQ(shortHelp.err, "");
        EXPECT_EQ(shortHelp.out, help.out);
    }
    EXPECT_FALSE(std::filesystem::exists(At("-h")));

    const RunResult version = RunPembake({"--version", "ignored.h", "ignored.pem"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "pembake " PEMBAKE_VERSION "\n");
}

}  // namespace
}  // namespace pembake::test
