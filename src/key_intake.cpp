#include "key_intake.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <stdexcept>

namespace pembake {
namespace {

constexpr int kBase64Skip = -1;
constexpr int kBase64Stop = -2;

bool StartsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::string PrivateKeyMessage(const std::string& path) {
    return path +
           ": private key PEM is not supported.\n"
           "  Extract the public key first, e.g.:\n"
           "  openssl pkey -in " +
           path + " -pubout -out public.pem";
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return kBase64Stop;
    return kBase64Skip;
}

}  // namespace

DerBytes ReadPemDer(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("Cannot open: " + path);

    std::string body;
    bool insideBody = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (StartsWith(line, "-----BEGIN ")) {
            if (line.find("PRIVATE") != std::string::npos) {
                throw std::runtime_error(PrivateKeyMessage(path));
            }
            insideBody = true;
        } else if (StartsWith(line, "-----END ")) {
            break;
        } else if (insideBody) {
            body += line;
        }
    }
    // A stream that opened but cannot be read (a directory, an I/O error) is as
    // unusable as one that did not open; it must not pass for a file without a body.
    if (in.bad()) throw std::runtime_error("Cannot open: " + path);
    if (body.empty()) throw std::runtime_error("No PEM body found in: " + path);
    return DecodeBase64(body);
}

DerBytes DecodeBase64(const std::string& body) {
    DerBytes bytes;
    bytes.reserve(body.size() / 4 * 3 + body.size() % 4 * 3 / 4);
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (const char c : body) {
        const int value = Base64Value(c);
        if (value == kBase64Stop) break;
        if (value == kBase64Skip) continue;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(accumulator >> pendingBits));
        }
    }
    return bytes;
}

Ed25519PublicKey ExtractEd25519PublicKey(const DerBytes& der, const std::string& path) {
    // The id-Ed25519 OID (1.3.101.112) and the header of the 33-byte BIT STRING
    // with no unused bits that holds the key.
    static constexpr std::array<std::uint8_t, 8> kPattern = {0x06, 0x03, 0x2B, 0x65,
                                                             0x70, 0x03, 0x21, 0x00};
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i + kPattern.size() + key.size() <= der.size(); ++i) {
        const auto at = der.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::equal(kPattern.begin(), kPattern.end(), at)) {
            std::copy_n(at + kPattern.size(), key.size(), key.begin());
            return key;
        }
    }
    throw std::runtime_error(path + ": Ed25519 public key pattern not found in DER");
}

std::string ToHex(const Ed25519PublicKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(key.size() * 2, '0');
    for (std::size_t j = 0; j < key.size(); ++j) {
        hex[2 * j] = kDigits[key[j] >> 4];
        hex[2 * j + 1] = kDigits[key[j] & 0x0F];
    }
    return hex;
}

}  // namespace pembake
