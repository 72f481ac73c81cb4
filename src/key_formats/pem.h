#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "key.h"

// PEM: the Base64 body of the file's first block, decoded leniently, holding
// an Ed25519 SubjectPublicKeyInfo. Private keys are refused at their BEGIN line.
namespace pembake {

// Claims every file with a line that begins with "-----".
KeyReading ReadPemKey(std::string_view bytes, const std::string& path);

// The DER of the first block of a file's bytes, or the refusal.
std::variant<DerBytes, Refused> PemDer(std::string_view bytes, const std::string& path);

// The key after the first id-Ed25519 marker that 32 bytes follow, or the
// refusal; never NotThisFormat.
KeyReading KeyInDer(const DerBytes& der, const std::string& path);

// Whether the PEM rules stop reading a file at this line, given without its '\n'.
bool EndsPemReading(std::string_view line);

}  // namespace pembake
