#pragma once

#include <filesystem>
#include <string_view>

// The replacement of a file through a temporary file beside it and a rename,
// and the removal of the temporary files that dead runs left there.
namespace pembake {

// Writes text to a new file beside target, named ".NAME.pembake-" and 16 hex
// digits, and renames it over target; a signal meanwhile removes the new
// file. First removes the temporary files for target that runs ended by
// SIGKILL, a crash or a power cut left: those that no live run holds, and
// whose bytes are a beginning of leftoverStart. When keepOwnerAndPermissions
// is set, the new file gets target's permission bits, and its owner and group
// where the process may set them. False when it could not be written or
// renamed; target is then as it was.
bool ReplaceFile(const std::filesystem::path& target, std::string_view text,
                 std::string_view leftoverStart, bool keepOwnerAndPermissions);

}  // namespace pembake
