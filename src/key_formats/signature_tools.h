#pragma once

#include <string>
#include <string_view>

#include "key.h"

// minisign and signify: an "untrusted comment:" line and one line of Base64,
// or the Base64 alone; either blob is "Ed", an 8-byte key number and the key.
// Their secret keys are refused.
namespace pembake {

KeyReading ReadSignatureToolKey(std::string_view bytes, const std::string& path);

// Tauri's updater key, as tauri signer generate writes it and tauri.conf.json
// holds it: one word, the standard Base64 of a whole minisign public key file,
// read as that file. Here, since it is minisign's format inside.
KeyReading ReadTauriKey(std::string_view bytes, const std::string& path);

}  // namespace pembake
