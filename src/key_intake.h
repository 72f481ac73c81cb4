#pragma once

#include <string>
#include <string_view>

#include "key.h"

namespace pembake {

// Whether a key whose secret key is published may be read, as in a test build.
enum class TestKeys { kRefuse, kAllow };

// Reads the Ed25519 public key in the file at path, in whichever of the
// dispatcher's formats the file's content shows, and checks it as a key that a
// signer can hold. Refuses secret keys;
// throws std::runtime_error with the complete message.
Ed25519PublicKey ReadPublicKey(const std::string& path, TestKeys testKeys = TestKeys::kRefuse);

// ReadPublicKey without the key check, for a caller that checks the key
// itself, as CheckPublicKey in key_check.h does.
Ed25519PublicKey ReadUncheckedPublicKey(const std::string& path);

// A key file's key, the name of the format that it was read in and the key id
// that the format gives it, if any.
struct KeyFromFile {
    Ed25519PublicKey key;
    std::string format;
    std::string keyId;
};

// ReadUncheckedPublicKey, with the key's format and key id.
KeyFromFile ReadUncheckedKeyFromFile(const std::string& path);

// The same for bytes that ReadKeyFile read from the file at path.
KeyFromFile UncheckedKeyFromBytes(std::string bytes, const std::string& path);

// The name of the format whose reader claims bytes, a whole file, as its own,
// public or secret, well formed or not; empty when none does.
std::string_view KeyFormatOf(std::string_view bytes);

// Reads the first PEM block of the file at path and decodes its body.
// Refuses private keys; throws std::runtime_error with the complete message.
DerBytes ReadPemDer(const std::string& path);

// Finds the Ed25519 public key after the id-Ed25519 marker; path is for the message only.
Ed25519PublicKey ExtractEd25519PublicKey(const DerBytes& der, const std::string& path);

}  // namespace pembake
