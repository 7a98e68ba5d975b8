#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "ui/LazypicView.h"

namespace tovan {

// A row of the split screen by amounts: picture, name, the percentage the amount makes, and
// the amount field in a box marked "Kr". A passive view: the
// screen wires its controls.
class ExpensesManuallyTableViewCell : public plat::ui::TableViewCell {
public:
    ExpensesManuallyTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height);

    std::shared_ptr<LazypicView> _imgUser;
    std::shared_ptr<plat::ui::Label> titleLbl;
    std::shared_ptr<plat::ui::Label> amountLabel;
    std::shared_ptr<plat::ui::View> amountView;
    std::shared_ptr<plat::ui::Label> KrLabel;
    std::shared_ptr<plat::ui::TextField> amountTxtField;
};

}  // namespace tovan
