#pragma once

#include <cstddef>

// How many keys the library trusts.
std::size_t TrustedKeyCount();
