#include "driver.h"

#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "header_writer.h"
#include "key_intake.h"

namespace pembake {
namespace {

// Takes in one key file and appends its entry to keys.
void AddKey(const std::string& keyPath, KeyList& keys) {
    const DerBytes der = ReadPemDer(keyPath);
    const Ed25519PublicKey key = ExtractEd25519PublicKey(der, keyPath);
    keys.emplace_back(KeyNameFromPath(keyPath), ToHex(key));
}

// Binary mode keeps the header's line feeds as they are on every platform.
// Returns false when the file cannot be opened or any write to it failed.
bool WriteHeaderFile(const std::string& outputPath, const KeyList& keys) {
    std::ofstream out(outputPath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) return false;
    WriteHeader(out, keys);
    out.flush();
    return static_cast<bool>(out);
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
    using namespace pembake;
    if (argc < 3) {
        std::cerr << "Usage: pembake <output.h> <key1.pem> [key2.pem ...]\n";
        return 1;
    }
    const std::string outputPath = argv[1];

    // Every key is taken in before the output is opened, so a failing key
    // leaves an existing output as it was.
    KeyList keys;
    keys.reserve(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        try {
            AddKey(argv[i], keys);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << "\n";
            return 1;
        }
    }

    if (!WriteHeaderFile(outputPath, keys)) {
        std::cerr << "Error: cannot write to " << outputPath << "\n";
        return 1;
    }
    return 0;
}
