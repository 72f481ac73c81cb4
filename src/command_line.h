#pragma once

#include <string>
#include <string_view>
#include <vector>

// The command line: its options, the usage line and the help text.
namespace pembake {

extern const std::string_view kUsage;
// The usage line of --list.
extern const std::string_view kListUsage;
// What --help prints after the usage line.
extern const std::string_view kHelp;

// What the command line asks for.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool allowTestKeys = false;
    bool bytes = false;         // each key's bytes in the header too
    bool check = false;         // compare the output with the header instead of writing it
    bool fingerprints = false;  // a comment line with each key's fingerprint
    bool list = false;          // print the keys of the paths, which are all inputs
    std::string nameSpace;
    std::vector<std::string> paths;  // the output, then the keys
};

// Options come first; from the output path on, every argument is a path. "-"
// as the output path stands for standard output.
// Throws std::runtime_error with the complete message for a bad option.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Whether --check stands among the options, for arguments that
// ParseCommandLine may refuse.
bool AsksForCheck(const std::vector<std::string>& args);

}  // namespace pembake
