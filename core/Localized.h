#pragma once
#include <string>

#include "platform/base/Localization.h"

namespace tovan {

// The text of a key in the user's language (the key itself when no table has it).
inline std::string L(const std::string& key) { return plat::Localization::localizedString(key); }

}  // namespace tovan
