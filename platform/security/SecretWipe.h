#pragma once
#include <string>

#include "platform/base/Types.h"

namespace plat {

// Overwrites every byte a secret's buffer holds, up to its capacity (a shorter value written
// over a longer one leaves the rest of the old one behind), then empties it.
void wipeSecret(std::string& secret);
void wipeSecret(Bytes& secret);

}  // namespace plat
