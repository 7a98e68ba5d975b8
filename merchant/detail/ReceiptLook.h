#pragma once
#include <algorithm>
#include <string>

#include "core/Localized.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

// The colours, faces and texts the receipt view's layouts share.
namespace tovan::detail::receipt {

inline const plat::ui::Color kTeal = plat::ui::Color::rgb255(0, 114, 115);  // tappable texts, values beside an image
inline const plat::ui::Color kLightGrey = plat::ui::Color::rgb255(198, 198, 198);  // separators
inline const plat::ui::Color kGrey = plat::ui::Color::rgb255(88, 89, 91);          // secondary texts
inline const plat::ui::Color kDarkGrey = plat::ui::Color::rgb255(89, 90, 91);      // row titles

inline plat::ui::Font lightFont(double size) { return plat::ui::Font::fontWithNameSize("FedraSansStd-Light", size); }
inline plat::ui::Font bookFont(double size) { return plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", size); }
inline plat::ui::Font mediumFont(double size) { return plat::ui::Font::fontWithNameSize("FedraSansStd-Medium", size); }

// The date part of a due date ("dd.MM.yyyy - HH:mm"); a shorter text whole.
inline std::string firstTen(const std::string& text) { return text.substr(0, std::min<size_t>(10, text.size())); }

}  // namespace tovan::detail::receipt
