#pragma once

#include <string>
#include <string_view>

#include "key_intake.h"

namespace pembake {

// Reads the Ed25519 public key from the text of a key file that holds no PEM
// block: an OpenSSH public key line, a minisign or signify public key, or a
// raw key of 64 hex digits or Base64. Each is parsed strictly; secret keys of
// these formats are refused. Throws std::runtime_error with the complete
// message; path is for the messages only.
Ed25519PublicKey ReadTextKey(std::string_view text, const std::string& path);

}  // namespace pembake
