// Response files through the built pembake: @FILE stands for FILE's lines.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pembake::test {
namespace {

// ASCII text as UTF-16LE with its byte order mark.
std::string Utf16LittleEndian(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes += std::string(1, c) + '\0';
    return bytes;
}

class ResponseFileTest : public TempDirTest {
protected:
    ResponseFileTest() {
        WriteFile(At("a.pem"), kFixtureKeyPem);
        WriteFile(At("b.pem"), kOtherKeyPem);
        // A key file whose path begins with @, in a folder so that its name,
        // c, is an identifier.
        std::filesystem::create_directories(At("@at"));
        WriteFile(At("@at/c.pem"), kFixtureKeyPem);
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
         {"@opts", "out.h", "@keys"},
         {"--namespace", "keys", "--bytes", "out.h", "b.pem", "a.pem"}},
        {{{"r", "a.pem\n"}, {"s", "b.pem\n"}}, {"out.h", "@r", "@s"}, {"out.h", "a.pem", "b.pem"}},
        // @@ for an argument that begins with @, and a response file's lines
        // as they are; a -- before the output ends expansion as it ends options.
        {{}, {"out.h", "@@at/c.pem"}, {"--", "out.h", "@at/c.pem"}},
        {{{"r", "@at/c.pem\n"}}, {"out.h", "@r"}, {"--", "out.h", "@at/c.pem"}},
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
    // The -- above does pass @at/c.pem through unexpanded.
    ASSERT_EQ(RunPembake({"--", "out.h", "@at/c.pem"}).status, 0);
    EXPECT_NE(ReadFile(At("out.h")).find(ConstantLine("c", kFixtureKeyHex)), std::string::npos);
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
        {{{"r", "keys.h\n@@at/c.pem\n"}}, {"@r"}, "Error: Cannot open: @@at/c.pem\n"},
        {{}, {"--", "keys.h", "@@at/c.pem"}, "Error: Cannot open: @@at/c.pem\n"},
        {{}, {"--", "keys.h", "@inner"}, "Error: Cannot open: @inner\n"},
        // Each line is a path as it is, spaces and all.
        {{{"r", "keys.h\n a.pem\na.pem \n"}}, {"@r"}, "Error: Cannot open:  a.pem\n"},
        // The output that a response file names is checked like any other.
        {{{"r", "a.pem\nb.pem\n"}},
         {"@r"},
         "Error: a.pem: refusing to overwrite a PEM file with a header\n"},
        {{{"r", "keys.h\na.pem\nkeys.h\n"}},
         {"@r"},
         "Error: keys.h is both the output and a key file: the first path is the output, every "
         "further one a key file\n"},
        {{}, {"@"}, "Error: @ needs a file name: @FILE stands for the lines of FILE\n"},
        // As PowerShell 5's '>' writes it, and as cmd writes a name in code page 1252.
        {{{"r", Utf16LittleEndian("keys.h\na.pem\n")}},
         {"@r"},
         "Error: r: response file in UTF-16; it must be UTF-8\n"},
        {{{"r", "keys.h\n\ncaf\xE9.pem\n"}},
         {"keys.h", "a.pem", "@r"},
         "Error: r: line 3 is not UTF-8; a response file must be UTF-8\n"},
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

// Far more keys than any command line holds, as the build's response files
// name thousands of keys: 20,000 key files, the two keys by turns, a hundred
// to a folder, since Wine looks a name up in its folder's whole listing.
TEST_F(ResponseFileTest, TakesTwentyThousandKeys) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 20000; ++i) {
        const std::string folder = "d" + std::to_string(i / 100);
        if (i % 100 == 0) std::filesystem::create_directories(At(folder));
        keys.push_back(folder + "/k" + std::to_string(i) + ".pem");
        WriteFile(At(keys.back()), i % 2 == 0 ? kFixtureKeyPem : kOtherKeyPem);
    }
    const auto responseFile = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    };

    // Few enough for a plain command line, on Windows too.
    std::vector<std::string> plain = {"plain.h"};
    const std::vector<std::string> few(keys.begin(), keys.begin() + 500);
    plain.insert(plain.end(), few.begin(), few.end());
    ASSERT_EQ(RunPembake(plain).status, 0);
    WriteFile(At("few.rsp"), responseFile(few));
    ASSERT_EQ(RunPembake({"few.h", "@few.rsp"}).status, 0);
    const std::string plainHeader = ReadFile(At("plain.h"));
    EXPECT_EQ(ReadFile(At("few.h")), plainHeader);

    std::vector<std::string> many = {"many.h"};
    many.insert(many.end(), keys.begin(), keys.end());
    WriteFile(At("many.rsp"), responseFile(many));
    const RunResult result = RunPembake({"@many.rsp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    std::string constants;
    std::string entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string name = "k" + std::to_string(i);
        constants += ConstantLine(name, i % 2 == 0 ? kFixtureKeyHex : kOtherKeyHex);
        entries += EntryLine(name);
    }
    const std::string opening =
        plainHeader.substr(0, plainHeader.find(ConstantLine("k0", kFixtureKeyHex)));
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
