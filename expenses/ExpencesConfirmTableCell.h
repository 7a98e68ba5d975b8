#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

// The confirm row of the expense details: "I'm done adding my expenses" (or, on another
// member's details, the same said of them) and its switch.
class ExpencesConfirmTableCell : public BaseTableViewCell {
public:
    ExpencesConfirmTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                             float height);

    std::shared_ptr<plat::ui::Label> lblExpencesName;
    std::shared_ptr<plat::ui::Switch> switchDone;
};

}  // namespace tovan
