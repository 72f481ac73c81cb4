#pragma once

#include <string>
#include <string_view>

namespace pembake {

// Puts text at outputPath, whole or not at all. A regular file (or a symlink
// to one) is replaced only when it is empty or a header that pembake wrote,
// through a temporary file in its folder and a rename, so that a failure
// leaves the old file as it was; one that already holds text is left alone,
// and any other is refused. A character device, a FIFO or a socket is written
// in place, and a descriptor that the process holds (/dev/stdout, /dev/fd/N)
// through itself; anything else, or a path whose look fails, is refused and
// left alone. Temporary files that dead runs left for the same output are
// removed. Throws std::runtime_error with the message.
void WriteOutputFile(const std::string& outputPath, std::string_view text);

// Whether the file at path holds exactly text; a file that cannot be read,
// or a descriptor that the process holds, does not. Reads only. Throws
// std::runtime_error when another program holds the file without sharing it.
bool FileHolds(const std::string& path, std::string_view text);

}  // namespace pembake
