#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "header_writer.h"

// Reading back a header that pembake wrote, for --check and --list.
namespace pembake {

// What a header that pembake wrote declares.
struct HeaderContents {
    bool complete = false;  // it ends as every header ends
    std::string nameSpace;
    bool bytes = false;
    // Each key's FingerprintNote, in order, when --fingerprints wrote them.
    std::vector<std::string> fingerprints;
    KeyList keys;
};

// The text without a leading byte order mark and without the CR of each CRLF,
// as a checkout may have turned a header.
std::string WithoutCopyMarks(std::string_view bytes);

// What text, a header without copy marks, declares, line by line; lines of
// other kinds are passed over.
HeaderContents ParseHeader(std::string_view text);

}  // namespace pembake
