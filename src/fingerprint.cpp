/*
 * Turns a key into the SHA-256 text that OpenSSH shows, wraps it in a note, and finds the key id
 * in such a note again. Writing and reading share one label, so they change together.
 */
#include "fingerprint.h"

#include "base64.h"
#include "sha256.h"
#include "ssh_blob.h"

namespace pembake {
namespace {

constexpr std::string_view kKeyIdLabel = ", key id ";

}  // namespace

std::string SshFingerprint(const Ed25519PublicKey& key) {
    const Sha256Digest digest = Sha256(Ed25519Blob(key));
    return "SHA256:" + EncodeUnpaddedBase64(std::string(digest.begin(), digest.end()));
}

std::string FingerprintNote(const Ed25519PublicKey& key, std::string_view format,
                            std::string_view keyId) {
    std::string note = SshFingerprint(key) + " (" + std::string(format);
    if (!keyId.empty()) note += std::string(kKeyIdLabel) + std::string(keyId);
    return note + ")";
}

std::string_view KeyIdInNote(std::string_view note) {
    // No format's name holds a comma, so the first label is the one.
    const std::size_t label = note.find(kKeyIdLabel);
    if (label == std::string_view::npos || note.empty() || note.back() != ')') return {};
    const std::size_t start = label + kKeyIdLabel.size();
    // The 1 leaves out the closing parenthesis. The result is a view into note, which must outlive
    // it.
    return note.substr(start, note.size() - 1 - start);
}

}  // namespace pembake
