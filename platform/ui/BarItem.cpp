#include "platform/ui/BarItem.h"

namespace plat::ui {

void BarItem::setTitleTextAttributesForState(std::optional<TextAttributes> attributes, unsigned state) {
    if (attributes)
        titleTextAttributes_[state] = *attributes;
    else
        titleTextAttributes_.erase(state);
}

std::optional<TextAttributes> BarItem::titleTextAttributesForState(unsigned state) const {
    auto it = titleTextAttributes_.find(state);
    if (it == titleTextAttributes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat::ui
