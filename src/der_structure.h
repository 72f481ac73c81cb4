#pragma once

#include <string>
#include <string_view>

#include "key.h"

// Reading DER by its structure: an Ed25519 SubjectPublicKeyInfo, or the one in
// an X.509 certificate's tbsCertificate or in a PKCS#10 request's
// certificationRequestInfo. Lengths must take their shortest form and nothing
// may follow the outer SEQUENCE, so that any byte changed, added or removed
// shows.
namespace pembake {

enum class DerContent {
    kEd25519PublicKey,  // key holds it
    kPrivateKey,        // a PKCS#8 private key
    kOtherKey,          // well-formed DER that holds no Ed25519 public key
    kMalformed,         // problem says what is wrong
};

struct DerReading {
    DerContent content = DerContent::kMalformed;
    Ed25519PublicKey key{};
    std::string problem;
};

DerReading ReadDerStructure(std::string_view der);

// OpenSSL's trusted certificate, the body of a TRUSTED CERTIFICATE block: a
// certificate, then one SEQUENCE of the uses it is trusted for.
DerReading ReadTrustedCertificate(std::string_view der);

}  // namespace pembake
