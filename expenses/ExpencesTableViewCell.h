#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/LazypicView.h"

namespace tovan {

// A participant row of the expenses pivot: picture, name, status icon and status line.
class ExpencesTableViewCell : public plat::ui::TableViewCell {
public:
    ExpencesTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                          float height);

    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<plat::ui::ImageView> imgFile;
    std::shared_ptr<plat::ui::Label> lblSettlementStatus;
};

}  // namespace tovan
