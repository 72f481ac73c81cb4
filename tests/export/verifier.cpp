/*
 * Returns the baked key count; including verifier_keys.h here keeps it out of verifier.h.
 */
#include "verifier.h"

#include "verifier_keys.h"

std::size_t TrustedKeyCount() { return verifier_keys::AllDefaultKeysSize; }
