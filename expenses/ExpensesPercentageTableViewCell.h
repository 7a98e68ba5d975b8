#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "ui/LazypicView.h"

namespace tovan {

// A row of the split screen by percentages: picture, name, the amount the percentage makes,
// and the percent field in a box marked "%". A passive view: the
// screen wires its controls.
class ExpensesPercentageTableViewCell : public plat::ui::TableViewCell {
public:
    ExpensesPercentageTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height);

    std::shared_ptr<LazypicView> _imgUser;
    std::shared_ptr<plat::ui::Label> titleLbl;
    std::shared_ptr<plat::ui::Label> amountLabel;
    std::shared_ptr<plat::ui::View> amountView;
    std::shared_ptr<plat::ui::Label> percentLabel;
    std::shared_ptr<plat::ui::TextField> amountTxtField;
};

}  // namespace tovan
