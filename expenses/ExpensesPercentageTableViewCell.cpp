/*
 * Builds the percentage row from the same two helpers, first the picture and texts, then the box
 * with its unit and field, and keeps the returned views for the screen.
 */
#include "expenses/ExpensesPercentageTableViewCell.h"

#include "expenses/detail/SplitRowParts.h"

namespace tovan {

ExpensesPercentageTableViewCell::ExpensesPercentageTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    auto parts = detail::makeSplitRowParts(*this, width, height, 120);
    _imgUser = parts.picture;
    titleLbl = parts.name;
    amountLabel = parts.line;
    auto box = detail::makeSplitRowBox(*this, width, height, " %");
    amountView = box.box;
    percentLabel = box.unit;
    // Takes a percentage despite its name; the resulting amount shows in amountLabel.
    amountTxtField = box.field;
}

}  // namespace tovan
