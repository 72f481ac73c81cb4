#include "key_intake.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "platform.h"
#include "text_helpers.h"
#include "text_key_formats.h"

namespace pembake {
namespace {

using namespace std::string_view_literals;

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

constexpr std::size_t kMaxKeyFileSize = 64 * 1024 * 1024;

// A DER SubjectPublicKeyInfo for Ed25519 is these 12 bytes and the key; a DER
// PKCS#8 private key is the other 16 bytes and the 32-byte seed.
constexpr std::string_view kDerPublicKeyPrefix =
    "\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00"sv;
constexpr std::string_view kDerPrivateKeyPrefix =
    "\x30\x2E\x02\x01\x00\x30\x05\x06\x03\x2B\x65\x70\x04\x22\x04\x20"sv;
constexpr std::size_t kDerPublicKeySize = kDerPublicKeyPrefix.size() + 32;
constexpr std::size_t kDerPrivateKeySize = kDerPrivateKeyPrefix.size() + 32;

std::string PrivateKeyMessage(const std::string& path) {
    return path +
           ": private key PEM is not supported.\n"
           "  Extract the public key first, e.g.:\n"
           "  openssl pkey -in " +
           path + " -pubout -out public.pem";
}

bool IsDerPublicKey(std::string_view bytes) {
    return bytes.size() == kDerPublicKeySize && StartsWith(bytes, kDerPublicKeyPrefix);
}

bool IsDerPrivateKey(std::string_view bytes) {
    return bytes.size() == kDerPrivateKeySize && StartsWith(bytes, kDerPrivateKeyPrefix);
}

// What the PEM rules found in the lines read so far.
struct PemScan {
    bool isPem = false;        // a line begins with "-----"
    bool insideBody = false;   // a BEGIN line has been seen
    bool stopped = false;      // an END line, or a private key's BEGIN line, ends the reading
    std::string privateLabel;  // the BEGIN line of a private key
    std::string body;
};

// Applies the PEM rules to one line, without its '\n'.
void ScanLine(std::string_view line, PemScan& scan) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWith(line, "-----")) scan.isPem = true;
    if (StartsWith(line, "-----BEGIN ")) {
        if (line.find("PRIVATE") != std::string_view::npos) {
            scan.privateLabel = line;
            scan.stopped = true;
        }
        scan.insideBody = true;
    } else if (StartsWith(line, "-----END ")) {
        scan.stopped = true;
    } else if (scan.insideBody) {
        scan.body += line;
    }
}

// A file this small that begins like DER is read to its end, since only its
// whole size tells whether it is DER, even when a PEM rule would stop early.
bool MayBeDer(std::string_view bytes) {
    return bytes.size() <= kDerPrivateKeySize && !bytes.empty() && bytes.front() == '\x30';
}

// What one read of a key file found: its bytes, and the PEM rules applied to
// its lines as they came in.
struct KeyFile {
    std::string bytes;
    PemScan pem;
};

// Reads the file in one pass. Each read is one call that returns what the
// system has at hand, and reading stops where the PEM rules stop it, so
// nothing past a PEM END line is waited for.
KeyFile ReadKeyFile(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    if (!file.IsOpen()) throw std::runtime_error("Cannot open: " + path);

    KeyFile key;
    std::size_t lineStart = 0;  // where the first line not yet scanned begins
    char chunk[4096];
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk, sizeof chunk);
        // A file that opened but cannot be read (a directory, an I/O error) is
        // as unusable as one that did not open; it must not pass for a file
        // without a body.
        if (count < 0) throw std::runtime_error("Cannot open: " + path);
        if (count == 0) break;
        if (key.bytes.size() + static_cast<std::size_t>(count) > kMaxKeyFileSize)
            throw std::runtime_error(path + ": key file larger than 64 MiB");
        // Only the new bytes can hold the end of the line that began before them.
        std::size_t searchFrom = key.bytes.size();
        key.bytes.append(chunk, static_cast<std::size_t>(count));
        if (lineStart == 0 && StartsWith(key.bytes, kByteOrderMark))
            lineStart = kByteOrderMark.size();

        for (std::size_t newline = key.bytes.find('\n', searchFrom);
             newline != std::string::npos && !key.pem.stopped;
             newline = key.bytes.find('\n', lineStart)) {
            ScanLine(std::string_view(key.bytes).substr(lineStart, newline - lineStart), key.pem);
            lineStart = newline + 1;
        }
        if (key.pem.stopped && !MayBeDer(key.bytes)) return key;
    }
    // A last line without a '\n'.
    if (!key.pem.stopped && lineStart < key.bytes.size())
        ScanLine(std::string_view(key.bytes).substr(lineStart), key.pem);
    return key;
}

// The DER of the file's first PEM block, under the PEM rules.
DerBytes PemDer(const KeyFile& key, const std::string& path) {
    if (!key.pem.privateLabel.empty()) {
        if (key.pem.privateLabel.find("OPENSSH PRIVATE KEY") != std::string::npos) {
            throw std::runtime_error(path +
                                     ": OpenSSH private key, not a public key; get the public "
                                     "key with: ssh-keygen -y -f " +
                                     path);
        }
        throw std::runtime_error(PrivateKeyMessage(path));
    }
    if (key.pem.body.empty()) throw std::runtime_error("No PEM body found in: " + path);
    return DecodeBase64(key.pem.body);
}

}  // namespace

DerBytes ReadPemDer(const std::string& path) { return PemDer(ReadKeyFile(path), path); }

Ed25519PublicKey ReadPublicKey(const std::string& path) {
    const KeyFile key = ReadKeyFile(path);
    const std::string_view bytes = key.bytes;
    if (IsDerPublicKey(bytes)) {
        Ed25519PublicKey publicKey{};
        std::copy(bytes.end() - publicKey.size(), bytes.end(), publicKey.begin());
        return publicKey;
    }
    if (IsDerPrivateKey(bytes)) {
        throw std::runtime_error(path +
                                 ": DER private key, not a public key; get the public key with: "
                                 "openssl pkey -inform DER -in " +
                                 path + " -pubout -out public.pem");
    }
    if (key.pem.isPem) return ExtractEd25519PublicKey(PemDer(key, path), path);
    const std::optional<Ed25519PublicKey> textKey = FindTextKey(bytes, path);
    if (!textKey) throw std::runtime_error("No PEM body found in: " + path);
    return *textKey;
}

bool HoldsKeyOfTextOrDerFormat(std::string_view bytes) {
    if (IsDerPublicKey(bytes) || IsDerPrivateKey(bytes)) return true;
    try {
        return FindTextKey(bytes, {}).has_value();
    } catch (const std::runtime_error&) {
        return true;  // a secret or malformed key, but a key file all the same
    }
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

}  // namespace pembake
