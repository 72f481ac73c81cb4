#include "key_intake.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "platform.h"

namespace pembake {
namespace {

constexpr signed char kBase64Skip = -1;
constexpr signed char kBase64Stop = -2;

// Base64 value of every byte, or kBase64Skip, or kBase64Stop for '='.
constexpr std::array<signed char, 256> kBase64Values = [] {
    std::array<signed char, 256> values{};
    for (auto& value : values) value = kBase64Skip;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    values['='] = kBase64Stop;
    return values;
}();

std::string PrivateKeyMessage(const std::string& path) {
    return path +
           ": private key PEM is not supported.\n"
           "  Extract the public key first, e.g.:\n"
           "  openssl pkey -in " +
           path + " -pubout -out public.pem";
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Applies the PEM scanning rules to one line, without its '\n'. Returns false
// when reading stops at this line.
bool ScanLine(std::string_view line, const std::string& path, std::string& body, bool& insideBody) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWith(line, "-----BEGIN ")) {
        if (line.find("PRIVATE") != std::string_view::npos) {
            throw std::runtime_error(PrivateKeyMessage(path));
        }
        insideBody = true;
    } else if (StartsWith(line, "-----END ")) {
        return false;
    } else if (insideBody) {
        body += line;
    }
    return true;
}

// Reads the file's lines in order and scans them until one stops the reading.
// Each read is one call that returns what the system has at hand, so nothing
// past the END line is waited for.
std::string ReadPemBody(const FileDescriptor& file, const std::string& path) {
    std::string body;
    bool insideBody = false;
    std::string partialLine;  // the start of a line that goes on in the next chunk
    char chunk[4096];
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk, sizeof chunk);
        // A file that opened but cannot be read (a directory, an I/O error) is
        // as unusable as one that did not open; it must not pass for a file
        // without a body.
        if (count < 0) throw std::runtime_error("Cannot open: " + path);
        if (count == 0) break;
        std::string_view rest(chunk, static_cast<std::size_t>(count));
        for (auto newline = rest.find('\n'); newline != std::string_view::npos;
             newline = rest.find('\n')) {
            std::string_view line = rest.substr(0, newline);
            if (!partialLine.empty()) {
                partialLine += line;
                line = partialLine;
            }
            if (!ScanLine(line, path, body, insideBody)) return body;
            partialLine.clear();
            rest.remove_prefix(newline + 1);
        }
        partialLine += rest;
    }
    // A last line without a '\n'.
    if (!partialLine.empty()) ScanLine(partialLine, path, body, insideBody);
    return body;
}

}  // namespace

DerBytes ReadPemDer(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    if (!file.IsOpen()) throw std::runtime_error("Cannot open: " + path);
    const std::string body = ReadPemBody(file, path);
    if (body.empty()) throw std::runtime_error("No PEM body found in: " + path);
    return DecodeBase64(body);
}

DerBytes DecodeBase64(const std::string& body) {
    // Room for the most the body can yield, so the bytes are allocated once.
    DerBytes bytes(body.size() / 4 * 3 + body.size() % 4 * 3 / 4);
    std::size_t count = 0;
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (const char c : body) {
        const int value = kBase64Values[static_cast<unsigned char>(c)];
        if (value == kBase64Stop) break;
        if (value == kBase64Skip) continue;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes[count++] = static_cast<std::uint8_t>(accumulator >> pendingBits);
        }
    }
    bytes.resize(count);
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
