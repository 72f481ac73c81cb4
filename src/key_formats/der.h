#pragma once

#include <string>
#include <string_view>

#include "key.h"

// DER, as openssl writes it with -outform DER: an Ed25519 SubjectPublicKeyInfo,
// a certificate or a certificate request that holds one, or a PKCS#8 private
// key, which is refused.
namespace pembake {

// Claims a file that begins with a SEQUENCE's tag and holds a control byte
// that no text holds, unless it has a raw key's size.
KeyReading ReadDerKey(std::string_view bytes, const std::string& path);

// Whether bytes, the start of a file, may be DER, which is read whole: its
// bytes may hold a line that would stop a PEM file's reading.
bool MayBeDer(std::string_view bytes);

}  // namespace pembake
