/*
 * Builds one row of the equal split: a shared helper lays out the picture, name and amount line,
 * and the constructor adds a switch, centred in height at the right edge.
 */
#include "expenses/ExpencesEquallyTableViewCell.h"

#include "expenses/detail/SplitRowParts.h"

namespace tovan {

ExpencesEquallyTableViewCell::ExpencesEquallyTableViewCell(plat::ui::TableViewCellStyle style,
                                                           const std::string& reuseIdentifier, float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    auto parts = detail::makeSplitRowParts(*this, width, height, 61);
    _imgUser = parts.picture;
    titleLbl = parts.name;
    amountLabel = parts.line;
    switchViewSplitEqually = std::make_shared<plat::ui::Switch>();
    switchViewSplitEqually->onTintColor = plat::ui::Color::rgb255(0, 114, 114);
    // The switch sets its own size, so the origin is worked out from it: in a row 320 wide, a
    // switch 51 wide starts at x 259.
    switchViewSplitEqually->frame.origin = {width - switchViewSplitEqually->frame.size.width - 10,
                                            (height - switchViewSplitEqually->frame.size.height) / 2};
    addSubview(switchViewSplitEqually);
}

}  // namespace tovan
