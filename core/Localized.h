#pragma once
#include <string>

#include "platform/base/Localization.h"

namespace tovan {

// The text of a key in the user's language (the key itself when no table has it).
inline std::string L(const std::string& key) { return plat::Localization::localizedString(key); }

// The title an alert shows: its own, or the general one when it was given none, so that no
// alert leaves a person guessing what it is about.
inline std::string alertTitleOrDefault(const std::string& title) { return title.empty() ? L("ALERT_TITLE_TEXT") : title; }

}  // namespace tovan
