/*
 * Prints the library's key count through verifier.h, without including verifier_keys.h.
 */
#include <iostream>

#include "verifier.h"

int main() { std::cout << TrustedKeyCount() << " trusted keys\n"; }
