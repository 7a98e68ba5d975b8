#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

// The only row of an empty settlement: two placeholder pictures and one line when the group
// has expenses ("LUCKY_YOU_TEXT"), two when it has none yet.
class NoSettleMentCustomCell : public BaseTableViewCell {
public:
    NoSettleMentCustomCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                           float height, bool isExpensesAdded);

    std::shared_ptr<plat::ui::ImageView> imgUserRequest;
    std::shared_ptr<plat::ui::ImageView> imgUserSender;
    std::shared_ptr<plat::ui::Label> lblNotheingTosettle;
    std::shared_ptr<plat::ui::Label> lblAddExpences;
    std::shared_ptr<plat::ui::Label> lblNoSettleMent;
    bool isExpenseAdded = false;
};

}  // namespace tovan
