// Compiles and runs a program that includes a header pembake wrote.

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

class GeneratedHeaderTest : public TempDirTest {};

TEST_F(GeneratedHeaderTest, CompilesAndHoldsTheKeys) {
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

    WriteFile(At("release.pem"), kFixtureKeyPem);
    WriteFile(At("staging.pem"), kOtherKeyPem);
    const RunResult baked = RunPembake({"keys.h", "release.pem", "staging.pem"});
    ASSERT_EQ(baked.status, 0) << baked.err;

    // Two translation units: the header's inline constants must link once.
    WriteFile(At("other.cpp"),
              "#include \"keys.h\"\n"
              "const DefaultKey* FirstKey() { return &AllDefaultKeys[0]; }\n");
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
    const RunResult compiled = Run({HOST_CXX, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic",
                                    "-Werror", "main.cpp", "other.cpp", "-o", "keys-app"});
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;

    const RunResult ran = Run({At("keys-app").string()});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "release " + kFixtureKeyHex + "\nstaging " + kOtherKeyHex + "\n");
}

// C++20 adds keywords and changes rules; the header, with every option that
// changes it, compiles there too.
TEST_F(GeneratedHeaderTest, ANamespacedHeaderWithBytesCompilesAsCpp20) {
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

    WriteFile(At("release.pem"), kFixtureKeyPem);
    const RunResult baked =
        RunPembake({"--bytes", "--namespace", "app::update_keys", "keys.h", "release.pem"});
    ASSERT_EQ(baked.status, 0) << baked.err;
    WriteFile(At("main.cpp"),
              "#include \"keys.h\"\n"
              "namespace keys = app::update_keys;\n"
              "static_assert(keys::AllDefaultKeys[0].data == \"" +
                  kFixtureKeyHex +
                  "\");\n"
                  "static_assert(keys::AllDefaultKeys[0].bytes[0] == 0xa4);\n"
                  "static_assert(keys::release_bytes[31] == 0x0a);\n"
                  "int main() {}\n");
    const RunResult compiled = Run({HOST_CXX, "-std=c++20", "-Wall", "-Wextra", "-Wpedantic",
                                    "-Werror", "-fsyntax-only", "main.cpp"});
    EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;
    EXPECT_EQ(compiled.err, "");
}

// Two key sets whose keys share a name, each baked into its own namespace: one
// source file includes both headers, two others one each, and every file sees
// each set's own key.
TEST_F(GeneratedHeaderTest, TwoNamespacedKeySetsStayApart) {
    if (std::string(HOST_CXX).empty()) GTEST_SKIP() << "no host C++ compiler to try the header";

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
    EXPECT_EQ(ran.out, bothKeys + bothKeys);
}

}  // namespace
}  // namespace pembake::test
