#pragma once

#include <string>
#include <string_view>

#include "key.h"

// DER, as openssl writes it with -outform DER: an Ed25519 SubjectPublicKeyInfo,
// or a PKCS#8 private key, which is refused.
namespace pembake {

KeyReading ReadDerKey(std::string_view bytes, const std::string& path);

// Whether bytes, the start of a file, may still turn out to be DER, which only
// the file's whole size tells.
bool MayBeDer(std::string_view bytes);

}  // namespace pembake
