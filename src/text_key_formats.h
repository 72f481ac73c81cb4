#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "key.h"

namespace pembake {

// Finds the Ed25519 public key in the text of a key file that holds no PEM
// block: an OpenSSH public key line, a minisign or signify public key, or a
// raw key of 64 hex digits or Base64. Each is parsed strictly. Gives nothing
// when the text is in none of these formats; throws std::runtime_error with
// the complete message when it is one of them but malformed or a secret key.
// path is for the messages only.
std::optional<Ed25519PublicKey> FindTextKey(std::string_view text, const std::string& path);

}  // namespace pembake
