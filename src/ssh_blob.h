#pragma once

#include <string>
#include <string_view>

#include "key.h"

// OpenSSH's public key blob, which OpenSSH lines and RFC 4716 blocks both
// carry: the length-prefixed key type, then, for ssh-ed25519, the
// length-prefixed key.
namespace pembake {

inline constexpr std::string_view kEd25519KeyType = "ssh-ed25519";

// The key type that the blob names, when it names one.
std::string_view BlobKeyType(std::string_view blob);

// The key of an ssh-ed25519 blob, or "malformed ssh-ed25519 key".
KeyReading ReadEd25519Blob(std::string_view blob, const std::string& path);

// The ssh-ed25519 blob of key, which OpenSSH's fingerprints hash.
std::string Ed25519Blob(const Ed25519PublicKey& key);

// The refusal of a key of another type.
Refused OtherKeyType(std::string_view type, const std::string& path);

}  // namespace pembake
