#include "key_listing.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

#include "fingerprint.h"
#include "header_reader.h"
#include "header_writer.h"
#include "key_check.h"
#include "key_file.h"
#include "key_name.h"
#include "output_file.h"
#include "text_helpers.h"

namespace pembake {
namespace {

std::optional<Ed25519PublicKey> KeyOfHex(std::string_view hex) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    Ed25519PublicKey key{};
    if (hex.size() != 2 * key.size()) return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const std::size_t high = kDigits.find(hex[2 * i]);
        const std::size_t low = kDigits.find(hex[2 * i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
        key[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

std::string KeyLine(const std::string& name, const Ed25519PublicKey& key, std::string_view keyId) {
    std::string line = name + " " + SshFingerprint(key) + " " + ToHex(key);
    if (!keyId.empty()) line += " " + std::string(keyId);
    return line + "\n";
}

// The lines of the keys in bytes when they are, but for copy marks, a header
// that pembake wrote: one that pembake writes again from what it declares.
std::optional<std::string> HeaderKeyLines(std::string_view bytes) {
    const std::string text = WithoutCopyMarks(bytes);
    if (!IsPembakeHeader(text, true)) return std::nullopt;
    const HeaderContents contents = ParseHeader(text);
    const bool fingerprints = !contents.fingerprints.empty();
    if (!contents.complete ||
        (fingerprints && contents.fingerprints.size() != contents.keys.size()))
        return std::nullopt;
    std::string lines;
    for (std::size_t i = 0; i < contents.keys.size(); ++i) {
        const auto key = KeyOfHex(contents.keys[i].second);
        // A name that no run gives would not keep the line's form.
        if (!key || !KeyNameProblem(contents.keys[i].first).empty()) return std::nullopt;
        // A comment is written again as it was read; its fingerprint must be
        // the key's.
        if (fingerprints && !StartsWith(contents.fingerprints[i], SshFingerprint(*key) + " ("))
            return std::nullopt;
        lines += KeyLine(contents.keys[i].first, *key,
                         fingerprints ? KeyIdInNote(contents.fingerprints[i]) : "");
    }
    std::string header;
    WriteHeader(header, contents.keys, {contents.nameSpace, contents.bytes, contents.fingerprints});
    if (header != text) return std::nullopt;
    return lines;
}

std::string LinesOfFile(const std::string& path, TestKeys testKeys) {
    std::string bytes = ReadKeyFile(path);
    if (auto lines = HeaderKeyLines(bytes)) return *lines;
    const KeyFromFile key = UncheckedKeyFromBytes(std::move(bytes), path);
    CheckPublicKey(key.key, path, testKeys == TestKeys::kAllow);
    // As in a run, after the key; so that each line is words without blanks.
    CheckKeyNames({path});
    return KeyLine(KeyNameFromPath(path), key.key, key.keyId);
}

}  // namespace

std::string ListKeys(const std::vector<std::string>& paths, TestKeys testKeys) {
    std::string lines;
    for (const std::string& path : paths) {
        try {
            lines += LinesOfFile(path, testKeys);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("out of memory while reading " + path);
        }
    }
    return lines;
}

}  // namespace pembake
