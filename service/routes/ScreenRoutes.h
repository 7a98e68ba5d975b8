#pragma once
#include <cstdint>

#include "service/LocalService.h"

namespace tovan::service {

// A logged-in user's world for the root tab bar: the payments waiting for the user and a
// purchase list whose merchants carry their type, name and logo. merchantCount distinct
// merchants of type 1 appear in the first purchases, after a few of other types; the merchant
// search finds them (the fixed sale units "Merchant <n>", id 100 + n, serial "S<n>").
void installScreenRoutes(LocalService& service, int64_t merchantCount = 25);

}  // namespace tovan::service
