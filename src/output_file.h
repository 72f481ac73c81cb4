#pragma once

#include <string>
#include <string_view>

namespace pembake {

// Puts text at outputPath, whole or not at all. A regular file (or a symlink
// to one) is replaced only when it is empty or a header that pembake wrote,
// through a temporary file in its folder and a rename, so that a failure
// leaves the old file as it was; one that already holds text is left alone,
// and any other is refused. A character device, a FIFO or a socket is written
// in place, and a descriptor that the process holds (/dev/stdout, /dev/fd/N,
// and "-" for standard output) through itself; anything else, or a path whose
// look fails, is refused and left alone. Temporary files that dead runs left
// for the same output are removed. Throws std::runtime_error with the message.
void WriteOutputFile(const std::string& outputPath, std::string_view text);

// Whether start, a file's first bytes without a byte order mark, are those of
// a header that pembake wrote: "#pragma once" as its first line, then blank,
// preprocessor and comment lines up to the Auto-generated line. whole tells
// that start is the whole file, so that its last line is complete without a
// line end. A CR before a line end is taken, as a checkout may add it.
bool IsPembakeHeader(std::string_view start, bool whole);

}  // namespace pembake
