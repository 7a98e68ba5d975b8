/*
 * Shows a localized text that wraps over as many lines as it needs; neither view gets a frame here
 * and the height argument is ignored.
 */
#include "profile/TransferLimitCell.h"

#include "core/Localized.h"

namespace tovan {

using plat::ui::Color;

TransferLimitCell::TransferLimitCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double)
    : TableViewCell(style, reuseIdentifier) {
    imgBackGround = std::make_shared<plat::ui::ImageView>();
    imgBackGround->backgroundColor = Color::rgb255(236, 236, 241);
    txtViewTransferLimit = std::make_shared<plat::ui::Label>();
    txtViewTransferLimit->setText(L("TRANSFER_LIMIT_INFO_TEXT"));
    txtViewTransferLimit->textAlignment = plat::ui::TextAlignment::Left;
    txtViewTransferLimit->numberOfLines = 0;
    txtViewTransferLimit->setClipsToBounds(true);
    // The band is added first so that it lies behind the text.
    contentView->addSubview(imgBackGround);
    contentView->addSubview(txtViewTransferLimit);
}

}  // namespace tovan
