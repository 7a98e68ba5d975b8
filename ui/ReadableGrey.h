#pragma once
#include "platform/ui/Color.h"

namespace tovan {

// The grey of secondary texts (hints, headings, pending and unsettled states, empty lists) on
// white and the app's light greys: it stands out about 5:1 there, where the lighter greys the
// screens once used fell below 3:1.
inline plat::ui::Color readableGrey() { return plat::ui::Color::rgb255(109, 109, 114); }

}  // namespace tovan
