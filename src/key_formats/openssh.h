#pragma once

#include <string>
#include <string_view>

#include "key.h"

// OpenSSH: a public key line, "ssh-ed25519 AAAA... comment", after any '#'
// comment lines; or such a line after an authorized_keys line's options, or
// after an allowed_signers line's principals and options. The line's Base64 is
// read strictly.
namespace pembake {

// Claims a file whose first key line looks like an OpenSSH key of any type.
KeyReading ReadOpenSshKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
