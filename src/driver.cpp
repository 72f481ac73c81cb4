#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "fingerprint.h"
#include "header_writer.h"
#include "key_listing.h"
#include "key_name.h"
#include "key_set.h"
#include "output_check.h"
#include "output_file.h"
#include "platform.h"
#include "response_file.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// Through the platform, which writes a Windows console as UTF-16; a message
// that cannot be written changes nothing.
void PrintTo(int descriptor, std::string_view text) { WriteAll(descriptor, text); }

std::runtime_error OutOfMemory(const std::string& doing) {
    return std::runtime_error("out of memory " + doing);
}

// Refuses, before any key file is read, key paths that cannot be meant: the
// output itself, and an option given after the output path, which would be
// taken as a key file.
void CheckKeyPaths(const std::string& outputPath, const std::vector<std::string>& keyPaths) {
    for (const std::string& path : keyPaths) {
        if (path == outputPath)
            throw std::runtime_error(path +
                                     " is both the output and a key file: the first path is the "
                                     "output, every further one a key file");
        if (StartsWith(path, "-") && LookAt(path).kind == FileKind::kMissing)
            throw std::runtime_error("Cannot open: " + path +
                                     "\n  options go before the output path: pembake [options] "
                                     "<output.h> <key files>");
    }
}

// An argument as a POSIX shell or PowerShell takes it back: as it is when it
// holds nothing that either would change, else in single quotes.
std::string Quoted(const std::string& arg) {
    const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./:=@+,%").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) return arg;
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// How to bring the output up to date: the command as it was typed, response
// files unexpanded, without --check; when --check came from a response file,
// a hint to leave it out.
std::string RegenerateLine(const std::vector<std::string>& args) {
    std::string command = "pembake";
    bool dropped = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first --check among the options; a key file may be named --check.
        if (!dropped && args[i] == "--check" &&
            AsksForCheck(std::vector<std::string>(
                args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1))) {
            dropped = true;
            continue;
        }
        command += " " + Quoted(args[i]);
    }
    if (!dropped) return "regenerate it with the same command without --check";
    return "regenerate it with: " + command;
}

// The header, written to the output or, under --check, compared with it;
// the status that the run ends with.
int WriteOrCheck(const std::string& outputPath, const KeyList& keys, const HeaderOptions& options,
                 const CommandLine& commandLine, const std::vector<std::string>& args) {
    std::string header;
    WriteHeader(header, keys, options);
    if (commandLine.check) {
        const std::vector<std::string> differences =
            OutputDifferences(outputPath, header, keys, options);
        if (differences.empty()) return 0;
        std::string message = "Error: " + outputPath + " is out of date\n";
        for (const std::string& line : differences) message += "  " + line + "\n";
        PrintTo(2, message + "  " + RegenerateLine(args) + "\n");
        return 1;
    }
    WriteOutputFile(outputPath, header);
    return 0;
}

// --list: the keys' lines on standard output, once every file is read.
int List(const CommandLine& commandLine) {
    if (commandLine.check || commandLine.bytes || commandLine.fingerprints ||
        !commandLine.nameSpace.empty())
        throw std::runtime_error(
            "--list writes no header: --check, --bytes, --fingerprints and --namespace do not go "
            "with it");
    if (commandLine.paths.empty()) {
        PrintTo(2, kListUsage);
        return 1;
    }
    const std::string lines = ListKeys(
        commandLine.paths, commandLine.allowTestKeys ? TestKeys::kAllow : TestKeys::kRefuse);
    // As the header is written to "-": the same bytes, LF, on every platform.
    if (!WriteAll(1, lines)) throw std::runtime_error("cannot write the list to standard output");
    return 0;
}

// failureStatus is what a failure then ends with: 2 under --check, which
// keeps 1 for an output that is out of date, as cmp and diff do.
int Run(const std::vector<std::string>& args, int& failureStatus) {
    failureStatus = AsksForCheck(args) ? 2 : 1;
    // Response files are read before any option is looked at, so that they may
    // hold options too.
    const std::vector<std::string> expanded = ExpandResponseFiles(args);
    failureStatus = AsksForCheck(expanded) ? 2 : 1;
    const CommandLine commandLine = ParseCommandLine(expanded);
    if (commandLine.help) {
        PrintTo(1, std::string(kUsage) + std::string(kHelp));
        return 0;
    }
    if (commandLine.version) {
        PrintTo(1, "pembake " PEMBAKE_VERSION "\n");
        return 0;
    }
    if (commandLine.list) return List(commandLine);
    if (commandLine.paths.size() < 2) {
        PrintTo(2, kUsage);
        return failureStatus;
    }
    const std::string& outputPath = commandLine.paths.front();
    const std::vector<std::string> keyPaths(commandLine.paths.begin() + 1, commandLine.paths.end());
    CheckKeyPaths(outputPath, keyPaths);

    // Every key is taken in before the output is looked at, so a failing key
    // leaves an existing output as it was.
    std::vector<KeyFromFile> publicKeys =
        ReadPublicKeys(keyPaths, commandLine.allowTestKeys ? TestKeys::kAllow : TestKeys::kRefuse);
    // After the keys, whose own faults come first, and before the output.
    CheckKeyNames(keyPaths);

    // Memory that runs out is said in words, with what the run was doing; the
    // keys are let go first, so that the message finds room.
    KeyList keys;
    HeaderOptions options{commandLine.nameSpace, commandLine.bytes, {}};
    try {
        keys.reserve(keyPaths.size());
        for (std::size_t i = 0; i < keyPaths.size(); ++i) {
            const KeyFromFile& key = publicKeys[i];
            keys.emplace_back(KeyNameFromPath(keyPaths[i]), ToHex(key.key));
            if (commandLine.fingerprints)
                options.fingerprints.push_back(FingerprintNote(key.key, key.format, key.keyId));
        }
        std::vector<KeyFromFile>().swap(publicKeys);
        return WriteOrCheck(outputPath, keys, options, commandLine, args);
    } catch (const std::bad_alloc&) {
        KeyList().swap(keys);
        std::vector<std::string>().swap(options.fingerprints);
        std::vector<KeyFromFile>().swap(publicKeys);
        throw OutOfMemory("while making the header for " + outputPath);
    }
}

}  // namespace
}  // namespace pembake

int main(int argc, char* argv[]) {
    int failureStatus = 1;
    try {
        return pembake::Run(pembake::CommandLineArguments(argc, argv), failureStatus);
    } catch (const std::bad_alloc&) {
        // Before the keys: in the response files or the options.
        pembake::PrintTo(2, "Error: out of memory while reading the command line\n");
        return failureStatus;
    } catch (const std::exception& e) {
        pembake::PrintTo(2, "Error: ");
        pembake::PrintTo(2, e.what());
        pembake::PrintTo(2, "\n");
        return failureStatus;
    }
}
