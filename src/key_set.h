#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "key.h"
#include "key_intake.h"

// The keys of a run's key files, checked on the machine's hardware threads
// when there are enough of them, with the result and the failure of a serial
// run.
namespace pembake {

// From this many keys on the check runs on the hardware threads, a thread for
// each 32 keys: measured, 64 keys then take 0.9 of a serial run's time, 30
// keys a little more than it, since a thread costs about as much to start as
// a key to check.
constexpr std::size_t kKeysForThreads = 64;

// ReadPublicKey on each path in order, with each key's format and key id. Throws the message of the
// first path, in their order, whose key file or key fails; a file that may wait for a writer (a
// FIFO, a device) is opened only when every key before it passed.
std::vector<KeyFromFile> ReadPublicKeys(const std::vector<std::string>& paths, TestKeys testKeys);

}  // namespace pembake
