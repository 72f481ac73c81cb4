#pragma once

#include "key_check.h"

// The key check done the long way, for the tests: decode the point, then
// compare [8]P and [L]P with the identity. It shares only the field arithmetic
// with the tool's check.
namespace pembake::test {

// The first point rule that key breaks, as FindPointFault has them.
PointFault PointOrderFault(const Ed25519PublicKey& key);

}  // namespace pembake::test
