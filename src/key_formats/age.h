#pragma once

#include <string>
#include <string_view>

#include "key.h"

// age's keys, an "age1..." recipient or an "AGE-SECRET-KEY-1..." identity as
// age-keygen writes them, are X25519 keys: always refused, never read.
namespace pembake {

KeyReading ReadAgeKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
