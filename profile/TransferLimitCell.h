#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// The service's text about transfer limits over a plain background band.
class TransferLimitCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "TransferLimitCellIdentifierww";

    TransferLimitCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double height);

    std::shared_ptr<plat::ui::Label> txtViewTransferLimit;
    std::shared_ptr<plat::ui::ImageView> imgBackGround;
};

}  // namespace tovan
