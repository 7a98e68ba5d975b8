#pragma once
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "ui/LazypicView.h"

namespace tovan::detail {

// The parts every row of the split screen has: the round picture at the left, the name and
// the second line under it, and the separator along the bottom.
struct SplitRowParts {
    std::shared_ptr<LazypicView> picture;
    std::shared_ptr<plat::ui::Label> name;
    std::shared_ptr<plat::ui::Label> line;
};
SplitRowParts makeSplitRowParts(plat::ui::TableViewCell& cell, double width, double height, double accessoryWidth);

// The box on the right of the amount and percent rows: a field and its unit mark.
struct SplitRowBox {
    std::shared_ptr<plat::ui::View> box;
    std::shared_ptr<plat::ui::Label> unit;
    std::shared_ptr<plat::ui::TextField> field;
};
SplitRowBox makeSplitRowBox(plat::ui::TableViewCell& cell, double width, double height, const std::string& unit);

}  // namespace tovan::detail
