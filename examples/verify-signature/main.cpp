// Checks a detached Ed25519 signature of a file against the built-in keys and
// prints the name of the key that made it.

#include <sodium.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "default_keys.h"

namespace {

bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    // An empty file still counts as success and leaves bytes empty; false means the path could not
    // be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Verifies(const update_keys::DefaultKey& key, const std::vector<unsigned char>& message,
              const std::vector<unsigned char>& signature) {
    // The verify call takes the key as a bare pointer and reads 32 bytes from it, so the size is
    // pinned when this compiles.
    static_assert(sizeof key.bytes == crypto_sign_PUBLICKEYBYTES);
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.bytes.data()) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "Usage: verify-signature <file> <signature>\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "verify-signature: cannot initialise libsodium\n";
        return 2;
    }
    std::vector<unsigned char> message;
    std::vector<unsigned char> signature;
    if (!ReadFile(argv[1], message)) {
        std::cerr << "verify-signature: cannot read " << argv[1] << "\n";
        return 2;
    }
    // The signature too is passed without a length, and 64 bytes of it are read, so its size has
    // to be proved before Verifies runs.
    if (!ReadFile(argv[2], signature) || signature.size() != crypto_sign_BYTES) {
        std::cerr << "verify-signature: " << argv[2] << " is not a " << crypto_sign_BYTES
                  << "-byte Ed25519 signature\n";
        return 2;
    }
    // The first key that verifies ends the run with status 0. When none does, the loop falls
    // through to status 1, which keeps a signature that no key made apart from the 2 of usage,
    // setup and read errors.
    for (const update_keys::DefaultKey& key : update_keys::AllDefaultKeys) {
        if (Verifies(key, message, signature)) {
            std::cout << key.name << "\n";
            return 0;
        }
    }
    std::cerr << "verify-signature: no built-in key verifies " << argv[2] << " for " << argv[1]
              << "\n";
    return 1;
}
