#include "driver.h"

#include <cstddef>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "header_writer.h"
#include "key_set.h"
#include "output_file.h"
#include "platform.h"
#include "response_file.h"

namespace pembake {
namespace {

std::runtime_error OutOfMemory(const std::string& doing) {
    return std::runtime_error("out of memory " + doing);
}

int WriteOrCheck(const std::string& outputPath, const KeyList& keys,
                 const CommandLine& commandLine) {
    std::string header;
    WriteHeader(header, keys, {commandLine.nameSpace, commandLine.bytes});
    if (commandLine.check) {
        if (!FileHolds(outputPath, header))
            throw std::runtime_error(outputPath + " is out of date");
        return 0;
    }
    WriteOutputFile(outputPath, header);
    return 0;
}

int Run(const std::vector<std::string>& args) {
    // Response files are read before any option is looked at, so that they may
    // hold options too.
    const CommandLine commandLine = ParseCommandLine(ExpandResponseFiles(args));
    if (commandLine.help) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (commandLine.version) {
        std::cout << "pembake " PEMBAKE_VERSION "\n";
        return 0;
    }
    if (commandLine.paths.size() < 2) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string& outputPath = commandLine.paths.front();

    // Every key is taken in before the output is looked at, so a failing key
    // leaves an existing output as it was.
    const std::vector<std::string> keyPaths(commandLine.paths.begin() + 1, commandLine.paths.end());
    std::vector<Ed25519PublicKey> publicKeys =
        ReadPublicKeys(keyPaths, commandLine.allowTestKeys ? TestKeys::kAllow : TestKeys::kRefuse);
    // Memory that runs out is said in words, with what the run was doing; the
    // keys are let go first, so that the message finds room.
    KeyList keys;
    try {
        keys.reserve(keyPaths.size());
        for (std::size_t i = 0; i < keyPaths.size(); ++i)
            keys.emplace_back(KeyNameFromPath(keyPaths[i]), ToHex(publicKeys[i]));
        std::vector<Ed25519PublicKey>().swap(publicKeys);
        return WriteOrCheck(outputPath, keys, commandLine);
    } catch (const std::bad_alloc&) {
        KeyList().swap(keys);
        std::vector<Ed25519PublicKey>().swap(publicKeys);
        throw OutOfMemory("while making the header for " + outputPath);
    }
}

}  // namespace

std::string KeyNameFromPath(const std::string& path) {
    std::size_t begin = path.size();
    while (begin > 0 && path[begin - 1] != '/' && path[begin - 1] != '\\') --begin;
    const std::size_t dot = path.rfind('.');
    const std::size_t end = dot != std::string::npos && dot >= begin ? dot : path.size();
    return path.substr(begin, end - begin);
}

}  // namespace pembake

int main(int argc, char* argv[]) {
    try {
        return pembake::Run(pembake::CommandLineArguments(argc, argv));
    } catch (const std::bad_alloc&) {
        // Before the keys: in the response files or the options.
        std::cerr << "Error: out of memory while reading the command line\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}
