#pragma once

#include <string>
#include <vector>

#include "key_intake.h"

// --list: the keys of key files and of headers that pembake wrote, one line
// each, for a reviewer to compare with what the signing tools print.
namespace pembake {

// For each path in order, the line of its key, or one line for each key of a
// header that pembake wrote: "NAME SHA256:... HEX", then " KEYID" when the
// key has one (a header keeps key ids only under --fingerprints). A key
// file's key is named and checked as a run names and checks it; a file that
// is neither gets the refusal of a key file. Throws std::runtime_error with
// the complete message.
std::string ListKeys(const std::vector<std::string>& paths, TestKeys testKeys);

}  // namespace pembake
