// Feeds arbitrary bytes, as a key file, through the key intake and every
// reader behind it.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "key_check.h"
#include "key_intake.h"

namespace {

using namespace pembake;

std::string KeyFilePath() {
    return (std::filesystem::temp_directory_path() /
            ("pembake-fuzz-" + std::to_string(getpid()) + ".pem"))
        .string();
}

// Every failure of the intake names the file: the two messages that begin with
// their own words, or the path and ": " before the rest, on one line except
// for the PEM private key's hint.
bool IsIntakeMessage(const std::string& message, const std::string& path) {
    const std::string named = path + ": ";
    const bool oneLine = message.find('\n') == std::string::npos;
    return message == "Cannot open: " + path || message == "No PEM body found in: " + path ||
           (message.compare(0, named.size(), named) == 0 &&
            (oneLine || message == named +
                                       "private key PEM is not supported.\n"
                                       "  Extract the public key first, e.g.:\n"
                                       "  openssl pkey -in " +
                                       path + " -pubout -out public.pem"));
}

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void CheckHex(const std::string& hex, const Ed25519PublicKey& key) {
    if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        Fail("not 64 lowercase hex digits", hex);
    }
    for (std::size_t j = 0; j < key.size(); ++j) {
        if (std::stoul(hex.substr(2 * j, 2), nullptr, 16) != key[j])
            Fail("hex is not the key", hex);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The point check on the first 32 bytes as they are, since few inputs make
    // it through a reader to the check.
    if (size >= 32) {
        Ed25519PublicKey key{};
        std::copy_n(data, key.size(), key.begin());
        FindPointFault(key);
    }
    static const std::string path = KeyFilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) Fail("cannot write", path);
    }
    try {
        const Ed25519PublicKey key = ReadPublicKey(path);
        CheckHex(ToHex(key), key);
        // The output check asks the same readers whether a file is a key file.
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        if (KeyFormatOf(bytes).empty()) Fail("a key file of no format", std::string(bytes));
    } catch (const std::runtime_error& e) {
        if (!IsIntakeMessage(e.what(), path)) Fail("unexpected failure", e.what());
    }
    return 0;
}
