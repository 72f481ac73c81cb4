// Prints each built-in key's name and hex digits.
#include <iostream>

#include "default_keys.h"

int main() {
    for (const default_keys::DefaultKey& key : default_keys::AllDefaultKeys)
        std::cout << key.name << ' ' << key.data << '\n';
}
