#pragma once

#include <string>
#include <string_view>

#include "key.h"

// The fingerprint by which OpenSSH shows a key, for a reviewer to compare.
namespace pembake {

// "SHA256:" and the unpadded Base64 of the SHA-256 of the key's ssh-ed25519
// blob, as `ssh-keygen -l -E sha256` prints it.
std::string SshFingerprint(const Ed25519PublicKey& key);

// What a header's comment line says of a key after its name: its fingerprint,
// then in parentheses the format it was read in and its key id, if any:
// "SHA256:... (minisign, key id F79F99D2AB475345)", "SHA256:... (PEM)".
std::string FingerprintNote(const Ed25519PublicKey& key, std::string_view format,
                            std::string_view keyId);

// The key id in a FingerprintNote; empty when it names none.
std::string_view KeyIdInNote(std::string_view note);

}  // namespace pembake
