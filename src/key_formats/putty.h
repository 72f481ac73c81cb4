#pragma once

#include <string>
#include <string_view>

#include "key.h"

// PuTTY's private key file, the .ppk that PuTTYgen saves: refused, with the
// command that gets its public key.
namespace pembake {

// Claims a file whose first line that is not blank begins
// "PuTTY-User-Key-File-2:" or "PuTTY-User-Key-File-3:".
KeyReading ReadPuttyKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
