#pragma once

#include <string>

#include "key.h"

// Whether 32 bytes are an Ed25519 public key that a signer can really hold:
// the encoding of a point of the prime-order subgroup, and not one of the
// keys whose secret is published.
namespace pembake {

// The first of the point rules that a key breaks, in the order they are
// checked: the encoding (y < 2^255 - 19, and no sign bit on x = 0), the
// curve, the small order ([8]P is the identity), the subgroup ([L]P is not).
enum class PointFault { kNone, kNonCanonical, kNotOnCurve, kSmallOrder, kNotInSubgroup };

PointFault FindPointFault(const Ed25519PublicKey& key);

// Throws std::runtime_error with the complete message, "path: ...", for the
// first rule that key breaks: the point rules, then the published test keys,
// which allowTestKeys accepts.
void CheckPublicKey(const Ed25519PublicKey& key, const std::string& path, bool allowTestKeys);

}  // namespace pembake
