#include "key_formats/pem.h"

#include <cstddef>
#include <optional>

#include "base64.h"
#include "der_structure.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN ";
constexpr std::string_view kEndLine = "-----END ";
// OpenSSL's x509 -trustout: a certificate and its trust settings.
constexpr std::string_view kTrustedCertificateLine = "-----BEGIN TRUSTED CERTIFICATE-----";
// Base64 ends with one or two '=' at most.
constexpr std::size_t kMaxPadding = 2;

// What the PEM rules find in a file's lines.
struct PemScan {
    bool isPem = false;             // a line begins with "-----"
    bool insideBody = false;        // a BEGIN line has been seen
    bool ended = false;             // an END line has been seen
    bool stopped = false;           // an END line, or a private key's BEGIN line, ends the reading
    bool trusted = false;           // the first BEGIN line is a trusted certificate's
    std::string privateLabel;       // the BEGIN line of a private key
    std::string body;               // the body's Base64, without blanks, tabs and carriage returns
    std::size_t padding = 0;        // the '=' at the body's end so far
    std::size_t line = 0;           // the number of the line being scanned
    std::size_t lastBodyLine = 0;   // the last line that adds to the body
    std::size_t malformedLine = 0;  // the first line that breaks Base64's rules
};

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool IsPrivateBeginLine(std::string_view line) {
    return StartsWith(line, kBeginLine) && line.find("PRIVATE") != std::string_view::npos;
}

// Adds a body line's Base64 to the body; a character outside the alphabet, or
// one after the padding, marks the line.
void ScanBodyLine(std::string_view line, PemScan& scan) {
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') continue;
        scan.lastBodyLine = scan.line;
        const bool fits =
            c == '=' ? ++scan.padding <= kMaxPadding : IsBase64Digit(c) && scan.padding == 0;
        if (!fits && scan.malformedLine == 0) scan.malformedLine = scan.line;
        scan.body += c;
    }
}

// Applies the PEM rules to one line, without its '\n'.
void ScanLine(std::string_view line, PemScan& scan) {
    ++scan.line;
    line = WithoutCarriageReturn(line);
    if (StartsWith(line, "-----")) scan.isPem = true;
    if (StartsWith(line, kBeginLine)) {
        if (!scan.insideBody) scan.trusted = line == kTrustedCertificateLine;
        if (IsPrivateBeginLine(line)) {
            scan.privateLabel = line;
            scan.stopped = true;
        }
        scan.insideBody = true;
    } else if (StartsWith(line, kEndLine)) {
        scan.ended = true;
        scan.stopped = true;
    } else if (scan.insideBody) {
        ScanBodyLine(line, scan);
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

Refused PrivateKeyRefusal(const std::string& path) {
    return Refusal(path,
                   "private key PEM is not supported.\n"
                   "  Extract the public key first, e.g.:\n"
                   "  openssl pkey -in " +
                       path + " -pubout -out public.pem");
}

std::variant<DerBytes, Refused> DerOfScan(const PemScan& scan, const std::string& path) {
    if (!scan.privateLabel.empty()) {
        if (scan.privateLabel.find("OPENSSH PRIVATE KEY") != std::string::npos) {
            return Refusal(path,
                           "OpenSSH private key, not a public key; get the public key with: "
                           "ssh-keygen -y -f " +
                               path);
        }
        return PrivateKeyRefusal(path);
    }
    if (scan.body.empty()) return Refused{"No PEM body found in: " + path};
    const auto malformed = [&](std::size_t line) {
        return Refusal(path, "malformed Base64 in the PEM body on line " + std::to_string(line));
    };
    if (scan.malformedLine != 0) return malformed(scan.malformedLine);
    if (!scan.ended) return Refusal(path, "no END line after the PEM body");
    // The length and the last character's spare bits show only at the end.
    const auto der =
        DecodeStrictBase64(scan.body, Base64Alphabet::kStandard, Base64Padding::kRequired);
    if (!der) return malformed(scan.lastBodyLine);
    return DerBytes(der->begin(), der->end());
}

std::string_view AsText(const DerBytes& der) {
    return {reinterpret_cast<const char*>(der.data()), der.size()};
}

// The key that the DER's structure holds, or the refusal that says what the
// DER is.
KeyReading KeyOfReading(const DerReading& reading, const std::string& path) {
    switch (reading.content) {
        case DerContent::kEd25519PublicKey:
            return reading.key;
        case DerContent::kPrivateKey:
            return PrivateKeyRefusal(path);
        case DerContent::kOtherKey:
            return Refusal(path, "Ed25519 public key pattern not found in DER");
        case DerContent::kMalformed:
            break;
    }
    return Refusal(path, "malformed DER (" + reading.problem + ")");
}

}  // namespace

KeyReading ReadPemKey(std::string_view bytes, const std::string& path) {
    const PemScan scan = ScanPem(bytes);
    if (!scan.isPem) return NotThisFormat{};
    const auto der = DerOfScan(scan, path);
    if (const auto* refused = std::get_if<Refused>(&der)) return *refused;
    const std::string_view body = AsText(std::get<DerBytes>(der));
    return KeyOfReading(scan.trusted ? ReadTrustedCertificate(body) : ReadDerStructure(body), path);
}

std::variant<DerBytes, Refused> PemDer(std::string_view bytes, const std::string& path) {
    return DerOfScan(ScanPem(bytes), path);
}

KeyReading KeyInDer(const DerBytes& der, const std::string& path) {
    return KeyOfReading(ReadDerStructure(AsText(der)), path);
}

bool EndsPemReading(std::string_view line) {
    line = WithoutCarriageReturn(line);
    return IsPrivateBeginLine(line) || StartsWith(line, kEndLine);
}

std::string_view TextBeforePem(std::string_view bytes) {
    for (std::size_t start = 0; start < bytes.size();) {
        const std::string_view line = bytes.substr(start);
        if (StartsWith(start == 0 ? WithoutByteOrderMark(line) : line, "-----"))
            return bytes.substr(0, start);
        const std::size_t newline = bytes.find('\n', start);
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return bytes;
}

}  // namespace pembake
