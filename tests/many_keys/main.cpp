#include <iostream>

#include "many_keys.h"
#include "one_key.h"

int main() {
    std::cout << many::AllDefaultKeysSize << " " << one::AllDefaultKeysSize << "\n";
}
