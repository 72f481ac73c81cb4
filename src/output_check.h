#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "header_writer.h"

// --check: whether an output holds the header that a run would write there.
namespace pembake {

// What differs between the output at outputPath and header, the header that
// keys and options give, one line each; none when the output holds header,
// or a copy of it with CRLF line ends or a leading UTF-8 byte order mark.
// Only a regular file is read: a device, a FIFO, a descriptor that the
// process holds and "-" differ at once, since reading them may wait for ever.
// Throws std::runtime_error when a regular file cannot be read.
std::vector<std::string> OutputDifferences(const std::string& outputPath, std::string_view header,
                                           const KeyList& keys, const HeaderOptions& options);

}  // namespace pembake
