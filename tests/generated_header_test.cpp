// Compiles and runs a program that includes a header pembake wrote.

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "key_name.h"
#include "test_support.h"
#include "text_helpers.h"

namespace pembake::test {
namespace {

// Sources are written through At() but named by relative paths in the compiler commands, so those
// commands depend on running in the fixture's directory.
class GeneratedHeaderTest : public TempDirTest {};

TEST_F(GeneratedHeaderTest, CompilesAndHoldsTheKeys) {
    // HOST_CXX is wrapped in a string to test its content; an empty one skips the test before any
    // file is written.
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

    // The file name without .pem becomes the key's name, so release.pem yields release_data.
    // Argument order sets the array index: release is 0 and staging is 1.
    WriteFile(At("release.pem"), kFixtureKeyPem);
    WriteFile(At("staging.pem"), kOtherKeyPem);
    const RunResult baked = RunPembake({"keys.h", "release.pem", "staging.pem"});
    // Everything below needs keys.h, so a failed bake ends the test here and shows the tool's own
    // error text.
    ASSERT_EQ(baked.status, 0) << baked.err;

    // Two translation units: the header's inline constants must link once.
    WriteFile(At("other.cpp"),
              "#include \"keys.h\"\n"
              "const DefaultKey* FirstKey() { return &AllDefaultKeys[0]; }\n");
    // The static_asserts check names, data and count while compiling. At run time main compares
    // its address of the first record with the one other.cpp returns: an inline variable has one
    // address in the whole program. With plain constexpr each file would hold its own copy, the
    // link would still succeed, and main would return 2.
    WriteFile(At("main.cpp"),
              "#include \"keys.h\"\n"
              "#include <iostream>\n"
              "const DefaultKey* FirstKey();\n"
              "static_assert(AllDefaultKeysSize == 2);\n"
              "static_assert(AllDefaultKeys.size() == AllDefaultKeysSize);\n"
              "static_assert(AllDefaultKeys[0].name == \"release\");\n"
              "static_assert(AllDefaultKeys[0].data == release_data);\n"
              "static_assert(release_data == \"" +
                  kFixtureKeyHex +
                  "\");\n"
                  "static_assert(AllDefaultKeys[1].name == \"staging\");\n"
                  "static_assert(AllDefaultKeys[1].data == \"" +
                  kOtherKeyHex +
                  "\");\n"
                  "int main() {\n"
                  "    if (FirstKey() != &AllDefaultKeys[0]) return 2;\n"
                  "    for (const DefaultKey& key : AllDefaultKeys)\n"
                  "        std::cout << key.name << ' ' << key.data << '\\n';\n"
                  "}\n");
    // Both sources go into one command, so this step links as well as compiles, and -Werror turns
    // a mere warning about the header into a failure.
    const RunResult compiled = Run({HOST_CXX, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic",
                                    "-Werror", "main.cpp", "other.cpp", "-o", "keys-app"});
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;

    const RunResult ran = Run({At("keys-app").string()});
    // Status 2 here would mean that the two translation units saw different arrays.
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "release " + kFixtureKeyHex + "\nstaging " + kOtherKeyHex + "\n");
}

// C++20 adds keywords and changes rules; the header, with every option that
// changes it, compiles there too.
TEST_F(GeneratedHeaderTest, ANamespacedHeaderWithBytesCompilesAsCpp20) {
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

    WriteFile(At("release.pem"), kFixtureKeyPem);
    // The options come first, then the header to write, then the key files.
    const RunResult baked =
        RunPembake({"--bytes", "--namespace", "app::update_keys", "keys.h", "release.pem"});
    ASSERT_EQ(baked.status, 0) << baked.err;
    // Checks both ends of the 32-byte array, indexes 0 and 31, once through the record's bytes
    // member and once through the release_bytes constant.
    WriteFile(At("main.cpp"),
              "#include \"keys.h\"\n"
              "namespace keys = app::update_keys;\n"
              "static_assert(keys::AllDefaultKeys[0].data == \"" +
                  kFixtureKeyHex +
                  "\");\n"
                  "static_assert(keys::AllDefaultKeys[0].bytes[0] == 0xa4);\n"
                  "static_assert(keys::release_bytes[31] == 0x0a);\n"
                  "int main() {}\n");
    // With -fsyntax-only nothing is linked or run, but the static_asserts are still evaluated, and
    // they are the whole check here.
    const RunResult compiled = Run({HOST_CXX, "-std=c++20", "-Wall", "-Wextra", "-Wpedantic",
                                    "-Werror", "-fsyntax-only", "main.cpp"});
    EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;
    // Stricter than the status: text that the compiler prints while still exiting with 0 fails the
    // test too.
    EXPECT_EQ(compiled.err, "");
}

// Two key sets whose keys share a name, each baked into its own namespace: one
// source file includes both headers, two others one each, and every file sees
// each set's own key.
TEST_F(GeneratedHeaderTest, TwoNamespacedKeySetsStayApart) {
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

    // Both key files must be called release.pem to give both keys the same name, so the second
    // needs its own directory.
    std::filesystem::create_directory(At("plugin"));
    WriteFile(At("release.pem"), kFixtureKeyPem);
    WriteFile(At("plugin/release.pem"), kOtherKeyPem);
    for (const auto& [header, nameSpace, key] :
         {std::tuple{"update_keys.h", "app::update_keys", "release.pem"},
          std::tuple{"plugin_keys.h", "plugin_keys", "plugin/release.pem"}}) {
        const RunResult baked = RunPembake({"--namespace", nameSpace, header, key});
        ASSERT_EQ(baked.status, 0) << baked.err;
    }

    WriteFile(At("update.cpp"),
              "#include \"update_keys.h\"\n"
              "std::string_view UpdateKey() { return app::update_keys::release_data; }\n");
    WriteFile(At("plugin.cpp"),
              "#include \"plugin_keys.h\"\n"
              "std::string_view PluginKey() { return plugin_keys::AllDefaultKeys[0].data; }\n");
    // Prints the pair of keys twice: first as update.cpp and plugin.cpp return them, then as this
    // file reads them from the two arrays. The static_assert on release_data makes sure that the
    // two sets really differ, or a mix-up could go unseen.
    WriteFile(At("main.cpp"),
              "#include \"update_keys.h\"\n"
              "#include \"plugin_keys.h\"\n"
              "#include <iostream>\n"
              "std::string_view UpdateKey();\n"
              "std::string_view PluginKey();\n"
              "static_assert(app::update_keys::AllDefaultKeysSize == 1);\n"
              "static_assert(plugin_keys::AllDefaultKeysSize == 1);\n"
              "static_assert(plugin_keys::release_data != app::update_keys::release_data);\n"
              "int main() {\n"
              "    std::cout << UpdateKey() << ' ' << PluginKey() << '\\n'\n"
              "              << app::update_keys::AllDefaultKeys[0].data << ' '\n"
              "              << plugin_keys::AllDefaultKeys[0].data << '\\n';\n"
              "}\n");
    const RunResult compiled =
        Run({HOST_CXX, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "main.cpp",
             "update.cpp", "plugin.cpp", "-o", "key-sets"});
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;

    const RunResult ran = Run({At("key-sets").string()});
    EXPECT_EQ(ran.status, 0);
    const std::string bothKeys = kFixtureKeyHex + " " + kOtherKeyHex + "\n";
    // The two lines must be equal, update key first in both.
    EXPECT_EQ(ran.out, bothKeys + bothKeys);
}

// Every kind of name that the tool takes compiles, with g++ and clang++ as
// C++17 and C++20, warnings as errors: ASCII names, a keyword and a reserved
// name (which never stand alone), and the first and last letter of each range
// beyond ASCII, first in a name and after an ASCII letter; --bytes and a
// namespace add the NAME_bytes constants.
TEST_F(GeneratedHeaderTest, EveryNameThatTheToolTakesCompiles) {
    // HOST_CXX only decides whether to skip here; the compilers that run are looked up by name
    // below.
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";
    std::vector<std::string> compilers;
    for (const char* compiler : {"g++", "clang++"}) {
        // command -v is a shell builtin, hence the call through /bin/sh; it exits with 0 when the
        // name is found.
        if (Run({"/bin/sh", "-c", std::string("command -v ") + compiler}).status == 0)
            compilers.push_back(compiler);
    }
    if (compilers.size() < 2) GTEST_SKIP() << "needs both g++ and clang++";

    std::vector<std::string> names = {"_", "_9", "K", "z_Z0", "class", "_Upper", "a__b"};
    for (const CodeRange& range : kLettersBeyondAscii) {
        std::vector<char32_t> codes = {range.first};
        // A range of a single letter adds it once. Adding it again would repeat both its names,
        // and so define the same constants twice in the header.
        if (range.last != range.first) codes.push_back(range.last);
        for (const char32_t code : codes) {
            std::string letter;
            AppendUtf8(code, letter);
            // Each letter gives two names, so a range with distinct ends adds four and a
            // single-letter range two.
            names.push_back(letter + "1");
            names.push_back("a" + letter);
        }
    }
    std::vector<std::string> args = {"--bytes", "--namespace", "app::keys", "keys.h"};
    for (const std::string& name : names) {
        // u8path reads the name as UTF-8 whatever the narrow encoding is, matching the bytes that
        // AppendUtf8 wrote and that the argument list passes on.
        const auto path = At("") / std::filesystem::u8path(name + ".pem");
        WriteFile(path, kFixtureKeyPem);
        args.push_back(name + ".pem");
    }
    // One run bakes all the names into one header, so a single refused name fails the test here.
    const RunResult baked = RunPembake(args);
    ASSERT_EQ(baked.status, 0) << baked.err;
    // The count shows that no name was dropped on the way into the array.
    WriteFile(At("main.cpp"),
              "#include \"keys.h\"\nstatic_assert(app::keys::AllDefaultKeysSize == " +
                  std::to_string(names.size()) + ");\nint main() {}\n");
    for (const std::string& compiler : compilers) {
        for (const char* standard : {"-std=c++17", "-std=c++20"}) {
            const RunResult compiled = Run({compiler, standard, "-Wall", "-Wextra", "-Wpedantic",
                                            "-Werror", "-fsyntax-only", "main.cpp"});
            // EXPECT rather than ASSERT lets the remaining compiler and standard pairs run after a
            // failure, and the message tells which pair failed.
            EXPECT_EQ(compiled.status, 0) << compiler << " " << standard << ": " << compiled.err;
            EXPECT_EQ(compiled.err, "") << compiler << " " << standard;
        }
    }
}

}  // namespace
}  // namespace pembake::test
