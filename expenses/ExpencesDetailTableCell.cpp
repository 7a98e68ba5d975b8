#include "expenses/ExpencesDetailTableCell.h"

#include "groups/detail/GroupViews.h"
#include "platform/ui/Font.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

ExpencesDetailTableCell::ExpencesDetailTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                 float width, float height)
    : plat::ui::TableViewCell(style, reuseIdentifier) {
    const double w = width, h = height;
    imgFile = std::make_shared<plat::ui::ImageView>(Rect{15, (h - 17) / 2, 13, 17});
    detail::showImageNamed(*imgFile, "expense_green");
    contentView->addSubview(imgFile);
    lblExpencesName = std::make_shared<plat::ui::Label>(Rect{38, 4, w - 38 - 130, 20});
    lblExpencesName->textColor = Color::blackColor();
    contentView->addSubview(lblExpencesName);
    lblTotalPrice = std::make_shared<plat::ui::Label>(Rect{38, 24, w - 38 - 130, 16});
    lblTotalPrice->textColor = readableGrey();
    lblTotalPrice->font = Font::systemFontOfSize(12);
    // The second line ("kr 100,00 added by Ingrid") names a person: a longer name shrinks
    // the line a little rather than losing its end.
    lblTotalPrice->adjustsFontSizeToFitWidth = true;
    lblTotalPrice->minimumScaleFactor = 0.75;
    contentView->addSubview(lblTotalPrice);
    lblPrice = std::make_shared<plat::ui::Label>(Rect{w - 130, 0, 100, h});
    lblPrice->textAlignment = plat::ui::TextAlignment::Right;
    lblPrice->font = Font::systemFontOfSize(18);
    lblPrice->textColor = Color::rgb255(12, 96, 95);
    lblPrice->adjustsFontSizeToFitWidth = true;
    contentView->addSubview(lblPrice);
}

}  // namespace tovan
