#pragma once

#include <string>
#include <string_view>

#include "key.h"

// RFC 4716, the SSH public key file format that "ssh-keygen -e" and PuTTYgen
// write: a "---- BEGIN SSH2 PUBLIC KEY ----" line, header lines, the key blob
// in Base64 lines, and a "---- END SSH2 PUBLIC KEY ----" line; read strictly.
namespace pembake {

// Claims a file whose first line that is not blank is the BEGIN line.
KeyReading ReadRfc4716Key(std::string_view bytes, const std::string& path);

}  // namespace pembake
