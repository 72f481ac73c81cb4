/*
 * Joins the update set's key names in array order with NamesOf.
 */
#include "names.h"
#include "update_keys.h"

std::string UpdateKeyNames() { return NamesOf(app::update_keys::AllDefaultKeys); }
