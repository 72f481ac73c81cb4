#pragma once

#include <string>
#include <string_view>

#include "key.h"

// Tor's key files, as tor writes ed25519_master_id_public_key and
// hs_ed25519_public_key: a 32-byte header, "== ed25519v1-public: type0 =="
// padded with NULs, then the key. Its secret key files, and files of its
// other headers, are refused.
namespace pembake {

KeyReading ReadTorKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
