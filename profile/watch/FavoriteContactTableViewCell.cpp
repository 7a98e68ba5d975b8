/*
 * Lays out a contact row with fixed frames worked out once from the width and height given to the
 * constructor. The texts start empty and the picture is a default one; whoever shows the row fills
 * them in. Nothing here moves the views later, so the size must be right at creation.
 */
#include "profile/watch/FavoriteContactTableViewCell.h"

#include "ui/BaseTableViewCell.h"
#include "ui/LazypicView.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

FavoriteContactTableViewCell::FavoriteContactTableViewCell(plat::ui::TableViewCellStyle style,
                                                           const std::string& reuseIdentifier, double width,
                                                           double height)
    : TableViewCell(style, reuseIdentifier) {
    frame = Rect{0, 0, width, height};
    // With a height of 50 the picture is 40 points square, 5 from the top and bottom, and a radius
    // of 20 makes it a circle. The labels then start at 60 and, in a row 320 wide, are 250 wide
    // and 25 high each.
    const double side = height - 10;
    imgUser = std::make_shared<LazypicView>(Rect{10, 5, side, side});
    imgUser->layer.cornerRadius = side / 2;
    // Without clipping, the picture's corners would show outside the circle.
    imgUser->setClipsToBounds(true);
    imgUser->backgroundColor = Color::rgb255(230, 230, 230);
    ViewHelpers::showImageNamed(*imgUser, "user_default_image.png");
    const double x = side + 20;
    lblName = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {x, 0, width - x - 10, height / 2}, "", Font::fontWithNameSize("FedraSansStd-Medium", 15),
        plat::ui::TextAlignment::Left, Color::blackColor());
    lblContactNumber = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {x, height / 2, width - x - 10, height / 2}, "", Font::fontWithNameSize("FedraSansStd-Book", 13),
        plat::ui::TextAlignment::Left, Color::grayColor());
    contentView->addSubview(imgUser);
    contentView->addSubview(lblName);
    contentView->addSubview(lblContactNumber);
}

std::shared_ptr<FavoriteContactTableViewCell> FavoriteContactTableViewCell::initWithStyleReuseIdentifierWithWidthWithHeight(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height) {
    return std::make_shared<FavoriteContactTableViewCell>(style, reuseIdentifier, width, height);
}

std::shared_ptr<plat::ui::Label> FavoriteContactTableViewCell::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    Rect frame, const std::string& text, Font font, plat::ui::TextAlignment alignment, Color color) {
    return makeClearLabel(frame, text, alignment, color, font);
}

}  // namespace tovan
