// The rule by which an item of the table becomes what is kept of it: the
// text from its fourth character up to the first blank after it, which in a
// route line is the network column after the three status characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "strings/string_value.h"

namespace routecut {

// Reduces the item in place. Gives the reduced item's text, which
// current_item.view() shows too until the next string value is made; the
// caller is spared looking it up again.
std::string_view reduce_item(StringVariable& current_item);

}  // namespace routecut
