#pragma once

#include <string>
#include <string_view>
#include <vector>

// Response files, for command lines longer than Windows allows: an argument
// @FILE stands for the arguments that FILE holds, one a line.
namespace pembake {

// The arguments of a response file's text: its lines, each without its LF or
// CRLF, the empty ones left out, and nothing else changed. A UTF-8 byte order
// mark at the start is no part of the first line.
std::vector<std::string> ResponseFileArguments(std::string_view text);

// The command line's arguments with each @FILE replaced by the arguments of
// FILE and each @@x by @x, up to the first "--"; from there on, and in what a
// response file holds, every argument stays as it is, so a response file
// names no other. Throws std::runtime_error("Cannot open: FILE") for a
// response file that cannot be read.
std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args);

}  // namespace pembake
