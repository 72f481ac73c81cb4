/*
 * Joins the plugin set's key names in array order with NamesOf.
 */
#include "names.h"
#include "plugin_keys.h"

std::string PluginKeyNames() { return NamesOf(plugin_keys::AllDefaultKeys); }
