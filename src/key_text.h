#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "key.h"

// The text that the key readers read from a key file's bytes: UTF-16 with a
// byte order mark, as PowerShell 5's '>' and Notepad's "Unicode" save text,
// converted to UTF-8; every other file as it is.
namespace pembake {

// Whether bytes, the start of a file, begin with a UTF-16 byte order mark,
// little or big endian.
bool BeginsLikeUtf16(std::string_view bytes);

// The text of a whole file's bytes, or the refusal of UTF-16 with an odd number
// of bytes or an unpaired surrogate.
std::variant<std::string, Refused> KeyTextOf(std::string bytes, const std::string& path);

}  // namespace pembake
