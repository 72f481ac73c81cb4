#pragma once

#include <string>
#include <string_view>

#include "key.h"

// A JSON Web Key (RFC 8037): an object with "kty" "OKP", "crv" "Ed25519" and
// "x", the key in unpadded base64url, other members ignored; or a JWK Set,
// {"keys": [...]}, that holds one such key. Its JSON is read strictly. Private
// keys and keys of other types are refused.
namespace pembake {

KeyReading ReadJwkKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
