#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "key.h"

// PEM: the Base64 body of the file's first block, strict as RFC 4648 has it
// once blanks, tabs and carriage returns are removed, holding an Ed25519
// SubjectPublicKeyInfo, certificate or certificate request. Private keys are
// refused at their BEGIN line.
namespace pembake {

// Claims every file with a line that begins with "-----".
KeyReading ReadPemKey(std::string_view bytes, const std::string& path);

// The DER of the first block of a file's bytes, or the refusal.
std::variant<DerBytes, Refused> PemDer(std::string_view bytes, const std::string& path);

// The key that the DER holds by its structure, or the refusal; never
// NotThisFormat.
KeyReading KeyInDer(const DerBytes& der, const std::string& path);

// Whether the PEM rules stop reading a file at this line, given without its '\n'.
bool EndsPemReading(std::string_view line);

// The text before the first line that begins with "-----", where another
// format's key would stand.
std::string_view TextBeforePem(std::string_view bytes);

}  // namespace pembake
