// Times the key check alone, per key, on the same keys: pembake's
// FindPointFault against libsodium's crypto_core_ed25519_is_valid_point.
// The keys file holds 32-byte keys one after another, all valid. Prints the
// median microseconds per key of each, over five timings that alternate
// between the two, each of whole passes over the keys and 1,000 checks or more.
// usage: check_time <keys file>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "key_check.h"

namespace {

using pembake::Ed25519PublicKey;

// Microseconds per check; false in valid when a key fails, which also keeps
// the compiler from dropping the calls.
template <typename Check>
double MicrosecondsPerKey(const std::vector<Ed25519PublicKey>& keys, Check check, bool& valid) {
    const std::size_t passes = (1000 + keys.size() - 1) / keys.size();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (const Ed25519PublicKey& key : keys) valid = check(key) && valid;
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(passes * keys.size());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_time <keys file>\n");
        return 1;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "sodium_init failed\n");
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<Ed25519PublicKey> keys(bytes.size() / 32);
    if (keys.empty() || bytes.size() % 32 != 0) {
        std::fprintf(stderr, "%s: not a list of 32-byte keys\n", argv[1]);
        return 1;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(32 * i), 32, keys[i].begin());
    }

    bool valid = true;
    std::vector<double> pembake, libsodium;
    for (int timing = 0; timing < 5; ++timing) {
        pembake.push_back(MicrosecondsPerKey(
            keys,
            [](const Ed25519PublicKey& key) {
                return pembake::FindPointFault(key) == pembake::PointFault::kNone;
            },
            valid));
        libsodium.push_back(MicrosecondsPerKey(
            keys,
            [](const Ed25519PublicKey& key) {
                return crypto_core_ed25519_is_valid_point(key.data()) == 1;
            },
            valid));
    }
    if (!valid) {
        std::fprintf(stderr, "%s: a key failed a check\n", argv[1]);
        return 1;
    }
    std::printf("%.3f %.3f\n", Median(pembake), Median(libsodium));
    return 0;
}
