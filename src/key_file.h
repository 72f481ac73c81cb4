#pragma once

#include <string>

// Reading one key file as bytes, the same way on every platform.
namespace pembake {

// The bytes of the file at path, read in one pass up to the line where the
// PEM rules stop, so that nothing past a PEM END line is waited for; a UTF-16
// file is read whole. Throws
// std::runtime_error with the complete message when the file cannot be read
// or is larger than 64 MiB.
std::string ReadKeyFile(const std::string& path);

}  // namespace pembake
