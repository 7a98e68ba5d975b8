/*
 * Lays out a participant row once, in the constructor, from the width and height passed in; the
 * creator of the cell fills in texts and images afterwards.
 */
#include "expenses/ExpencesTableViewCell.h"

#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

ExpencesTableViewCell::ExpencesTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                             float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    // Only the picture scales with the screen, the margins are fixed. At ratio 1 and height 72 the
    // side is 50, the picture starts at y 11 and the texts at x 75.
    const double side = 50 * AppDelegate::sharedDelegate().ratioHeight, h = height;
    imgUser = std::make_shared<LazypicView>(Rect{15, (h - side) / 2, side, side});
    // Half the side as radius makes a circle, and the mask clips the image to it.
    imgUser->layer.cornerRadius = side / 2;
    imgUser->layer.masksToBounds = true;
    imgUser->backgroundColor = Color::rgb255(219, 219, 219);
    contentView->addSubview(imgUser);
    const double left = 15 + side + 10;
    lblUserName = std::make_shared<plat::ui::Label>(Rect{left, h / 2 - 24, width - left - 40, 24});
    lblUserName->font = Font::fontWithNameSize("FedraSansStd-Medium", 18);
    lblUserName->textColor = Color::rgb255(88, 89, 91);
    contentView->addSubview(lblUserName);
    imgFile = std::make_shared<plat::ui::ImageView>(Rect{left, h / 2 + 3, 13, 17});
    contentView->addSubview(imgFile);
    lblSettlementStatus = std::make_shared<plat::ui::Label>(Rect{left + 19, h / 2, width - left - 60, 24});
    lblSettlementStatus->font = Font::fontWithNameSize("FedraSansAltPro-Book", 13);
    lblSettlementStatus->numberOfLines = 0;
    contentView->addSubview(lblSettlementStatus);
}

}  // namespace tovan
