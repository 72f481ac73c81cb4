#include "key_formats/pem.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN ";
constexpr std::string_view kEndLine = "-----END ";

// What the PEM rules find in a file's lines.
struct PemScan {
    bool isPem = false;        // a line begins with "-----"
    bool insideBody = false;   // a BEGIN line has been seen
    bool stopped = false;      // an END line, or a private key's BEGIN line, ends the reading
    std::string privateLabel;  // the BEGIN line of a private key
    std::string body;
};

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool IsPrivateBeginLine(std::string_view line) {
    return StartsWith(line, kBeginLine) && line.find("PRIVATE") != std::string_view::npos;
}

// Applies the PEM rules to one line, without its '\n'.
void ScanLine(std::string_view line, PemScan& scan) {
    line = WithoutCarriageReturn(line);
    if (StartsWith(line, "-----")) scan.isPem = true;
    if (StartsWith(line, kBeginLine)) {
        if (IsPrivateBeginLine(line)) {
            scan.privateLabel = line;
            scan.stopped = true;
        }
        scan.insideBody = true;
    } else if (StartsWith(line, kEndLine)) {
        scan.stopped = true;
    } else if (scan.insideBody) {
        scan.body += line;
    }
}

// The lines up to the one that stops the reading; a last line without a '\n'
// counts.
PemScan ScanPem(std::string_view bytes) {
    PemScan scan;
    for (std::string_view text = WithoutByteOrderMark(bytes); !text.empty() && !scan.stopped;) {
        const std::size_t newline = text.find('\n');
        ScanLine(text.substr(0, newline), scan);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return scan;
}

std::variant<DerBytes, Refused> DerOfScan(const PemScan& scan, const std::string& path) {
    if (!scan.privateLabel.empty()) {
        if (scan.privateLabel.find("OPENSSH PRIVATE KEY") != std::string::npos) {
            return Refusal(path,
                           "OpenSSH private key, not a public key; get the public key with: "
                           "ssh-keygen -y -f " +
                               path);
        }
        return Refusal(path,
                       "private key PEM is not supported.\n"
                       "  Extract the public key first, e.g.:\n"
                       "  openssl pkey -in " +
                           path + " -pubout -out public.pem");
    }
    if (scan.body.empty()) return Refused{"No PEM body found in: " + path};
    return DecodeBase64(scan.body);
}

}  // namespace

KeyReading ReadPemKey(std::string_view bytes, const std::string& path) {
    const PemScan scan = ScanPem(bytes);
    if (!scan.isPem) return NotThisFormat{};
    const auto der = DerOfScan(scan, path);
    if (const auto* refused = std::get_if<Refused>(&der)) return *refused;
    return KeyInDer(std::get<DerBytes>(der), path);
}

std::variant<DerBytes, Refused> PemDer(std::string_view bytes, const std::string& path) {
    return DerOfScan(ScanPem(bytes), path);
}

KeyReading KeyInDer(const DerBytes& der, const std::string& path) {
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
    return Refusal(path, "Ed25519 public key pattern not found in DER");
}

bool EndsPemReading(std::string_view line) {
    line = WithoutCarriageReturn(line);
    return IsPrivateBeginLine(line) || StartsWith(line, kEndLine);
}

}  // namespace pembake
