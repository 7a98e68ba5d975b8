#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// A label with a clear background: the one factory behind the label helpers of the list
// cells, headers and screens.
std::shared_ptr<plat::ui::Label> makeClearLabel(plat::ui::Rect frame, const std::string& text,
                                                plat::ui::TextAlignment alignment, plat::ui::Color textColor,
                                                plat::ui::Font font);

// Base of several list cells: a label factory.
class BaseTableViewCell : public plat::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;

    // A label with a clear background.
    static std::shared_ptr<plat::ui::Label> CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        plat::ui::Rect frame, const std::string& title, plat::ui::TextAlignment alignment, plat::ui::Color textColor,
        plat::ui::Font font);
};

}  // namespace tovan
