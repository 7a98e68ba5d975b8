#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// An expense row of the expense details: icon, name, the second line, and the share on the right.
class ExpencesDetailTableCell : public plat::ui::TableViewCell {
public:
    ExpencesDetailTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width,
                            float height);

    std::shared_ptr<plat::ui::ImageView> imgFile;
    std::shared_ptr<plat::ui::Label> lblExpencesName;
    std::shared_ptr<plat::ui::Label> lblTotalPrice;
    std::shared_ptr<plat::ui::Label> lblPrice;
};

}  // namespace tovan
