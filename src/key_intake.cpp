// The dispatcher: the one place that knows which key formats there are and
// the order in which they are tried.
//
// key_file reads a key file's bytes and key_text turns them into the text that
// the readers read (the same bytes, unless they are UTF-16); each format's
// reader, in key_formats/, takes that text and either claims it (giving the
// key, or a refusal with its message) or leaves it to the next reader;
// key_check then checks the key, whatever its format. Readers share key.h (the
// key types), base64.h and text_helpers.h, and never include one another.
//
// To add a format: write key_formats/NAME.{h,cpp} with one entry point of the
// KeyReader shape, add the source to src/CMakeLists.txt and meson.build, and
// add its line to kReaders below.
#include "key_intake.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>
#include <variant>

#include "key_check.h"
#include "key_file.h"
#include "key_formats/age.h"
#include "key_formats/der.h"
#include "key_formats/jwk.h"
#include "key_formats/openssh.h"
#include "key_formats/paserk.h"
#include "key_formats/pem.h"
#include "key_formats/putty.h"
#include "key_formats/raw.h"
#include "key_formats/rfc4716.h"
#include "key_formats/signature_tools.h"
#include "key_formats/tor.h"
#include "key_text.h"

namespace pembake {
namespace {

struct FormatReader {
    std::string_view name;
    KeyReader* read;
};

// DER comes first, since its bytes may hold anything, a '\n' and "-----" too;
// then PEM, since a file with a line that begins with "-----" is read as PEM or
// not at all; the readers after it read the text before that line, where a
// key of their own would make a second key. RFC 4716's lines begin with four
// dashes, so PEM leaves them. JWK, PASERK and age claim only files whose key
// begins with '{', "kN.TYPE" or age's prefixes, which no later format's file
// can.
// clang-format off
constexpr FormatReader kReaders[] = {
    {"DER", ReadDerKey},
    {"Tor", ReadTorKey},  // binary as DER is, after a header of its own
    {"PEM", ReadPemKey},
    {"RFC 4716", ReadRfc4716Key},
    {"PuTTY", ReadPuttyKey},
    {"JWK", ReadJwkKey},
    {"PASERK", ReadPaserkKey},
    {"age", ReadAgeKey},
    {"minisign or signify", ReadSignatureToolKey},
    {"Tauri", ReadTauriKey},
    {"OpenSSH", ReadOpenSshKey},
    {"raw", ReadRawKey},
};
// clang-format on

// The key that a reader found; throws its refusal.
const FoundKey& KeyOrRefusal(const KeyReading& reading) {
    if (const auto* refused = std::get_if<Refused>(&reading))
        throw std::runtime_error(refused->message);
    return std::get<FoundKey>(reading);
}

// What the first reader to claim a file's text made of it, and its format;
// no format when no reader claims it, or when it is UTF-16 that does not
// convert.
struct Claim {
    std::string_view format;
    KeyReading reading;
};

// Whether a reader after PEM's claims the text before a PEM file's first
// "-----" line: a key there is one that its own tools read, and the file holds
// two.
bool HoldsKeyBeforePem(std::string_view text, const std::string& path) {
    const std::string_view before = TextBeforePem(text);
    const auto pem = std::find_if(std::begin(kReaders), std::end(kReaders),
                                  [](const FormatReader& r) { return r.read == ReadPemKey; });
    return std::any_of(pem + 1, std::end(kReaders), [&](const FormatReader& reader) {
        return !std::holds_alternative<NotThisFormat>(reader.read(before, path));
    });
}

Claim ClaimOf(std::string bytes, const std::string& path) {
    const auto text = KeyTextOf(std::move(bytes), path);
    if (const auto* refused = std::get_if<Refused>(&text)) return {{}, *refused};
    const std::string& contents = std::get<std::string>(text);
    for (const FormatReader& reader : kReaders) {
        KeyReading reading = reader.read(contents, path);
        if (std::holds_alternative<NotThisFormat>(reading)) continue;
        if (reader.read == ReadPemKey && HoldsKeyBeforePem(contents, path))
            reading = Refusal(path, "holds more than one key; give each key a file of its own");
        return {reader.name, reading};
    }
    return {{}, NotThisFormat{}};
}

// Running out of memory is a failure of this file, named as every other is.
Claim ClaimOfFile(const std::string& path) {
    try {
        return ClaimOf(ReadKeyFile(path), path);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("out of memory while reading " + path);
    }
}

KeyFromFile KeyFromClaim(const Claim& claim, const std::string& path) {
    if (std::holds_alternative<NotThisFormat>(claim.reading))
        throw std::runtime_error("No PEM body found in: " + path);
    const FoundKey& found = KeyOrRefusal(claim.reading);
    const std::string_view format = found.format.empty() ? claim.format : found.format;
    return {found.key, std::string(format), found.keyId};
}

}  // namespace

Ed25519PublicKey ReadPublicKey(const std::string& path, TestKeys testKeys) {
    const Ed25519PublicKey key = ReadUncheckedPublicKey(path);
    CheckPublicKey(key, path, testKeys == TestKeys::kAllow);
    return key;
}

Ed25519PublicKey ReadUncheckedPublicKey(const std::string& path) {
    return ReadUncheckedKeyFromFile(path).key;
}

KeyFromFile ReadUncheckedKeyFromFile(const std::string& path) {
    return KeyFromClaim(ClaimOfFile(path), path);
}

KeyFromFile UncheckedKeyFromBytes(std::string bytes, const std::string& path) {
    try {
        return KeyFromClaim(ClaimOf(std::move(bytes), path), path);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("out of memory while reading " + path);
    }
}

std::string_view KeyFormatOf(std::string_view bytes) {
    return ClaimOf(std::string(bytes), {}).format;
}

DerBytes ReadPemDer(const std::string& path) {
    auto der = PemDer(ReadKeyFile(path), path);
    if (const auto* refused = std::get_if<Refused>(&der))
        throw std::runtime_error(refused->message);
    return std::move(std::get<DerBytes>(der));
}

Ed25519PublicKey ExtractEd25519PublicKey(const DerBytes& der, const std::string& path) {
    return KeyOrRefusal(KeyInDer(der, path)).key;
}

}  // namespace pembake
