#pragma once

#include <string>
#include <string_view>

#include "key.h"

// PASERK, the key format of PASETO: the file's word is "k2.public." or
// "k4.public." and the unpadded base64url of the 32 bytes. Its other types
// (secret, symmetric, wrapped and sealed keys, key IDs) and the public keys of
// versions 1 and 3 (RSA, P-384) are refused.
namespace pembake {

KeyReading ReadPaserkKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
