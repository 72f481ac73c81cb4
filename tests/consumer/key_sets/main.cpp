// Prints each key set as its own source file sees it, then as a file that
// includes both headers sees it.
#include <iostream>

#include "names.h"
#include "plugin_keys.h"
#include "test_keys.h"
#include "update_keys.h"

int main() {
    std::cout << "update: " << UpdateKeyNames() << "\n"
              << "plugin: " << PluginKeyNames() << "\n"
              << "both: " << NamesOf(app::update_keys::AllDefaultKeys) << " / "
              << NamesOf(plugin_keys::AllDefaultKeys) << "\n"
              << "test: " << NamesOf(test_keys::AllDefaultKeys) << "\n";
}
