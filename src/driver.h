#pragma once

#include <string>

namespace pembake {

// The key's name: the file name after the last '/' or '\', without its last extension.
std::string KeyNameFromPath(const std::string& path);

}  // namespace pembake
