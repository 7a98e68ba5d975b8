/*
 * Builds the amount row from the shared split-row helpers, which get the cell itself and its size,
 * and keeps the views they return in public members so the screen can reach them.
 */
#include "expenses/ExpensesManuallyTableViewCell.h"

#include "expenses/detail/SplitRowParts.h"

namespace tovan {

ExpensesManuallyTableViewCell::ExpensesManuallyTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    auto parts = detail::makeSplitRowParts(*this, width, height, 120);
    _imgUser = parts.picture;
    titleLbl = parts.name;
    // This line shows the percentage; the kroner are typed in amountTxtField.
    amountLabel = parts.line;
    auto box = detail::makeSplitRowBox(*this, width, height, "Kr");
    amountView = box.box;
    KrLabel = box.unit;
    amountTxtField = box.field;
}

}  // namespace tovan
