#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Switch.h"
#include "ui/LazypicView.h"

namespace tovan {

// A row of the split screen in equal mode: the participant's picture and name, the equal
// share under it and the switch that takes the participant in or out. A passive view: the
// screen wires its controls.
class ExpencesEquallyTableViewCell : public plat::ui::TableViewCell {
public:
    ExpencesEquallyTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height);

    std::shared_ptr<LazypicView> _imgUser;
    std::shared_ptr<plat::ui::Label> titleLbl;
    std::shared_ptr<plat::ui::Label> amountLabel;
    std::shared_ptr<plat::ui::Switch> switchViewSplitEqually;
};

}  // namespace tovan
