// Response files through the built pembake: @FILE stands for FILE's lines.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

class ResponseFileTest : public TempDirTest {
protected:
    ResponseFileTest() {
        WriteFile(At("a.pem"), kFixtureKeyPem);
        WriteFile(At("b.pem"), kOtherKeyPem);
        WriteFile(At("@at.pem"), kFixtureKeyPem);
        std::filesystem::create_directories(At("folder"));
    }
};

// Each case's arguments bake the same header as its plain command line.
TEST_F(ResponseFileTest, ExpandsToTheArgumentsOnItsLines) {
    const struct {
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::vector<std::string> plain;
    } kCases[] = {
        {{{"r", "out.h\na.pem\nb.pem\n"}}, {"@r"}, {"out.h", "a.pem", "b.pem"}},
        {{{"r", "out.h\r\na.pem\r\nb.pem\r\n"}}, {"@r"}, {"out.h", "a.pem", "b.pem"}},
        // Empty lines, CRLF or LF, are skipped; the last line needs no line end.
        {{{"r", "\n\r\nout.h\n\n\r\na.pem\nb.pem"}}, {"@r"}, {"out.h", "a.pem", "b.pem"}},
        {{{"r", "\xEF\xBB\xBFout.h\na.pem\n"}}, {"@r"}, {"out.h", "a.pem"}},
        {{{"r", ""}}, {"out.h", "@r", "a.pem"}, {"out.h", "a.pem"}},
        // Options too, and any mix with plain arguments and other response files.
        {{{"opts", "--namespace\nkeys\n--bytes\n"}, {"keys", "b.pem\na.pem\n"}},
         {"@opts", "out.h", "a.pem", "@keys", "b.pem"},
         {"--namespace", "keys", "--bytes", "out.h", "a.pem", "b.pem", "a.pem", "b.pem"}},
        {{{"r", "a.pem\n"}}, {"out.h", "@r", "@r", "@r"}, {"out.h", "a.pem", "a.pem", "a.pem"}},
        // @@ for an argument that begins with @, and a response file's lines
        // as they are; a -- before the output ends expansion as it ends options.
        {{}, {"out.h", "@@at.pem"}, {"--", "out.h", "@at.pem"}},
        {{{"r", "@at.pem\n"}}, {"out.h", "@r"}, {"--", "out.h", "@at.pem"}},
        // A -- in a response file ends the options only: later @FILE still expand.
        {{{"r", "--\nout.h\n"}, {"k", "a.pem\n"}}, {"@r", "@k"}, {"out.h", "a.pem"}},
    };
    for (const auto& c : kCases) {
        for (const auto& [name, text] : c.files) WriteFile(At(name), text);
        ASSERT_EQ(RunPembake(c.plain).status, 0);
        const std::string expected = ReadFile(At("out.h"));
        std::filesystem::remove(At("out.h"));
        const RunResult result = RunPembake(c.args);
        EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(At("out.h")), expected) << c.args[0] << " " << c.args.back();
    }
    // The -- above does pass @at.pem through unexpanded.
    ASSERT_EQ(RunPembake({"--", "out.h", "@at.pem"}).status, 0);
    EXPECT_NE(ReadFile(At("out.h")).find(ConstantLine("@at", kFixtureKeyHex)), std::string::npos);
}

TEST_F(ResponseFileTest, FailuresNameTheFileAndLeaveTheOutputAlone) {
    WriteFile(At("inner"), "out.h\na.pem\n");
    const struct {
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string err;
    } kCases[] = {
        {{}, {"@missing.rsp"}, "Error: Cannot open: missing.rsp\n"},
        {{}, {"keys.h", "a.pem", "@sub/missing.rsp"}, "Error: Cannot open: sub/missing.rsp\n"},
        {{}, {"@folder"}, "Error: Cannot open: folder\n"},
        // A response file names no other response file, and after -- nothing expands.
        {{{"r", "keys.h\n@inner\n"}}, {"@r"}, "Error: Cannot open: @inner\n"},
        {{{"r", "keys.h\n@@at.pem\n"}}, {"@r"}, "Error: Cannot open: @@at.pem\n"},
        {{}, {"--", "keys.h", "@@at.pem"}, "Error: Cannot open: @@at.pem\n"},
        {{}, {"--", "keys.h", "@inner"}, "Error: Cannot open: @inner\n"},
        // Each line is a path as it is, spaces and all.
        {{{"r", "keys.h\n a.pem\na.pem \n"}}, {"@r"}, "Error: Cannot open:  a.pem\n"},
        // The output that a response file names is checked like any other.
        {{{"r", "a.pem\nb.pem\n"}},
         {"@r"},
         "Error: a.pem: refusing to overwrite a PEM file with a header\n"},
    };
    for (const auto& c : kCases) {
        for (const auto& [name, text] : c.files) WriteFile(At(name), text);
        WriteFile(At("keys.h"), kOldOutput);
        const RunResult result = RunPembake(c.args);
        EXPECT_EQ(result.status, 1) << c.args.back();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(At("keys.h")), kOldOutput);
    }
    EXPECT_EQ(ReadFile(At("a.pem")), kFixtureKeyPem);
    EXPECT_FALSE(std::filesystem::exists(At("out.h")));
}

// Far more keys than any command line holds: the same two key files, named
// again and again, as the build's response files name thousands of keys.
TEST_F(ResponseFileTest, TakesTwentyThousandKeys) {
    const auto keyLines = [](std::size_t count) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count; ++i) keys.push_back(i % 2 == 0 ? "a.pem" : "b.pem");
        return keys;
    };
    const auto responseFile = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    };

    // Few enough for a plain command line, on Windows too.
    std::vector<std::string> plain = {"plain.h"};
    const std::vector<std::string> few = keyLines(500);
    plain.insert(plain.end(), few.begin(), few.end());
    ASSERT_EQ(RunPembake(plain).status, 0);
    WriteFile(At("few.rsp"), responseFile(few));
    ASSERT_EQ(RunPembake({"few.h", "@few.rsp"}).status, 0);
    const std::string plainHeader = ReadFile(At("plain.h"));
    EXPECT_EQ(ReadFile(At("few.h")), plainHeader);

    std::vector<std::string> many = {"many.h"};
    const std::vector<std::string> keys = keyLines(20000);
    many.insert(many.end(), keys.begin(), keys.end());
    WriteFile(At("many.rsp"), responseFile(many));
    const RunResult result = RunPembake({"@many.rsp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    std::string constants;
    std::string entries;
    for (const auto& key : keys) {
        const std::string name = key.substr(0, 1);
        constants += ConstantLine(name, name == "a" ? kFixtureKeyHex : kOtherKeyHex);
        entries += EntryLine(name);
    }
    const std::string opening =
        plainHeader.substr(0, plainHeader.find(ConstantLine("a", kFixtureKeyHex)));
    EXPECT_EQ(ReadFile(At("many.h")),
              opening + constants +
                  "\n"
                  "inline constexpr std::array<DefaultKey, 20000> AllDefaultKeys = {{\n" +
                  entries +
                  "}};\n"
                  "\n"
                  "inline constexpr std::size_t AllDefaultKeysSize = 20000;\n");
}

}  // namespace
}  // namespace pembake::test
