#pragma once

#include <string>
#include <string_view>

#include "key.h"

namespace pembake {

// Reads the Ed25519 public key in the file at path, in whichever format the
// file's content shows: DER, PEM, OpenSSH, minisign or signify, or raw hex or
// Base64. Refuses secret keys; throws std::runtime_error with the complete
// message.
Ed25519PublicKey ReadPublicKey(const std::string& path);

// Whether bytes, a whole file, are a key file of one of the formats other
// than PEM, public or secret, well formed or not.
bool HoldsKeyOfTextOrDerFormat(std::string_view bytes);

// Reads the first PEM block of the file at path and decodes its body.
// Refuses private keys; throws std::runtime_error with the complete message.
DerBytes ReadPemDer(const std::string& path);

// Lenient standard Base64: skips characters outside the alphabet and stops at '='.
DerBytes DecodeBase64(const std::string& body);

// Finds the Ed25519 public key after the id-Ed25519 marker; path is for the message only.
Ed25519PublicKey ExtractEd25519PublicKey(const DerBytes& der, const std::string& path);

}  // namespace pembake
