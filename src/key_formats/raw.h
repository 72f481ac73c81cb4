#pragma once

#include <string>
#include <string_view>

#include "key.h"

// A raw key: the file's one word is 64 hex digits, or the Base64 of 32 bytes in
// either alphabet, padded or not; or the file is the 32 bytes themselves, with
// a byte that no text holds. Its 64-byte forms are secret keys or signatures
// and are refused.
namespace pembake {

KeyReading ReadRawKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
