#pragma once
#include <map>
#include <optional>

#include "platform/ui/Object.h"
#include "platform/ui/TextAttributes.h"

namespace plat::ui {

// What navigation-bar and tab-bar items share: title text attributes per control state
// (platform/ui/Control.h ControlState).
class BarItem : public virtual Object {
public:
    // nullopt removes the state's attributes.
    void setTitleTextAttributesForState(std::optional<TextAttributes> attributes, unsigned state);
    // The attributes set for exactly this state; a state without its own has none.
    std::optional<TextAttributes> titleTextAttributesForState(unsigned state) const;

private:
    std::map<unsigned, TextAttributes> titleTextAttributes_;
};

}  // namespace plat::ui
