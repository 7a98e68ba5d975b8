/*
 * Builds the subviews of a split row from plain measures and returns them, so that the caller can
 * fill in picture, texts and field. One function makes the common left part, the other the input
 * box at the right edge. They share no state; the space for the box is kept free only by the
 * accessoryWidth the caller passes.
 */
#include "expenses/detail/SplitRowParts.h"

#include <algorithm>

#include "shell/AppDelegate.h"
#include "ui/ReadableGrey.h"

namespace tovan::detail {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// Each call adds new views to the cell, so it belongs where a cell is created; a second call on a
// reused cell would stack another set on the first.
SplitRowParts makeSplitRowParts(plat::ui::TableViewCell& cell, double width, double height, double accessoryWidth) {
    const double r = AppDelegate::sharedDelegate().ratioHeight, side = 50 * r;
    SplitRowParts parts;
    cell.selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    parts.picture = std::make_shared<LazypicView>(Rect{15, (height - side) / 2, side, side});
    parts.picture->layer.cornerRadius = side / 2;
    parts.picture->layer.masksToBounds = true;
    parts.picture->backgroundColor = Color::rgb255(219, 219, 219);
    cell.contentView->addSubview(parts.picture);
    const double left = 15 + side + 12;
    // At a ratio of 1, a width of 320 and an accessoryWidth of 110, the text starts at 77 and is
    // 123 wide, ending at 200, just where the box of makeSplitRowBox begins. The max keeps a
    // narrow row from giving a negative width.
    const double textWidth = std::max(0.0, width - left - accessoryWidth - 10);
    parts.name = std::make_shared<plat::ui::Label>(Rect{left, height / 2 - 22, textWidth, 22});
    parts.name->font = Font::fontWithNameSize("FedraSansStd-Medium", 18);
    parts.name->adjustsFontSizeToFitWidth = true;
    cell.contentView->addSubview(parts.name);
    parts.line = std::make_shared<plat::ui::Label>(Rect{left, height / 2, textWidth, 20});
    parts.line->font = Font::fontWithNameSize("FedraSansAltPro-Book", 14);
    parts.line->textColor = readableGrey();
    parts.line->numberOfLines = 0;
    cell.contentView->addSubview(parts.line);
    return parts;
}

SplitRowBox makeSplitRowBox(plat::ui::TableViewCell& cell, double width, double height, const std::string& unit) {
    SplitRowBox out;
    const double boxWidth = 110, boxHeight = 34;
    out.box = std::make_shared<plat::ui::View>(Rect{width - boxWidth - 10, (height - boxHeight) / 2, boxWidth, boxHeight});
    out.box->layer.borderColor = Color::whiteColor();
    out.box->layer.borderWidth = 1;
    out.unit = std::make_shared<plat::ui::Label>(Rect{0, 0, 30, boxHeight});
    out.unit->setText(unit);
    out.unit->textAlignment = plat::ui::TextAlignment::Center;
    out.box->addSubview(out.unit);
    out.field = std::make_shared<plat::ui::TextField>(Rect{30, 2, boxWidth - 32, boxHeight - 4});
    out.field->borderStyle = plat::ui::TextBorderStyle::RoundedRect;
    out.field->backgroundColor = Color::rgb255(225, 237, 238);
    out.field->textAlignment = plat::ui::TextAlignment::Right;
    out.field->keyboardType = plat::ui::KeyboardType::NumberPad;
    out.box->addSubview(out.field);
    // Placed by hand, 10 points in from the right edge, where the cell's own accessory slot
    // would leave no room for the box.
    cell.addSubview(out.box);
    return out;
}

}  // namespace tovan::detail
