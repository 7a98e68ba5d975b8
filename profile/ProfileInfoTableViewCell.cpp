/*
 * Lays out one profile row in the constructor, from positions computed out of the width and height
 * passed in. The reuse identifier decides which subviews are created, so a member belonging to the
 * other layout stays null and a caller has to know the identifier before using it. Labels start
 * empty and the switch gets no state or target here; that is left to whoever configures the cell.
 */
#include "profile/ProfileInfoTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "ui/BaseTableViewCell.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;
using plat::ui::TextAlignment;

namespace {

const Color kAccent = Color::rgb255(0, 114, 114);

}  // namespace

ProfileInfoTableViewCell::ProfileInfoTableViewCell(plat::ui::TableViewCellStyle style,
                                                   const std::string& reuseIdentifier, double width, double height,
                                                   bool isLastRow)
    : TableViewCell(style, reuseIdentifier) {
    frame = Rect{0, 0, width, height};
    const Font font = Font::fontWithNameSize("FedraSansStd-Book", 14);
    if (reuseIdentifier == kInfoIdentifier) {
        lbluserInfo = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {15, 0, width / 2 - 15, height}, "", font, TextAlignment::Left, Color::blackColor());
        lbluserInfo->adjustsFontSizeToFitWidth = true;
        // At width 320 the title covers x 15 to 160 and the detail 160 to 285, which leaves 35
        // points free at the right edge.
        lbluserInfoDetail = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {width / 2, 0, width / 2 - 35, height}, "", font, TextAlignment::Right, kAccent);
        lbluserInfoDetail->adjustsFontSizeToFitWidth = true;  // a long e-mail address stays whole
        contentView->addSubview(lbluserInfo);
        contentView->addSubview(lbluserInfoDetail);
    } else if (reuseIdentifier == kSwitchIdentifier) {
        lbluserInfo = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {15, 0, width - 80, height}, "", font, TextAlignment::Left, Color::blackColor());
        lbluserInfo->adjustsFontSizeToFitWidth = true;
        invoiceStatusSwitch = std::make_shared<plat::ui::Switch>();
        // At width 320 and height 45 the switch starts at x 255, where the title ends, and is 50
        // wide and 31 high, leaving 15 points at the right.
        invoiceStatusSwitch->frame = Rect{width - 65, 7, 50, height - 14};
        invoiceStatusSwitch->onTintColor = kAccent;
        contentView->addSubview(lbluserInfo);
        contentView->addSubview(invoiceStatusSwitch);
    }
    // The separator is decided at construction, so a cell reused at another position keeps or
    // lacks it as first built.
    if (isLastRow) {
        auto separator = std::make_shared<plat::ui::ImageView>(Rect{0, height - 1, width, 1});
        ViewHelpers::showImageNamed(*separator, "Separator");
        addSubview(separator);
    }
}

std::shared_ptr<ProfileInfoTableViewCell>
ProfileInfoTableViewCell::initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height,
    bool isLastRow) {
    return std::make_shared<ProfileInfoTableViewCell>(style, reuseIdentifier, width, height, isLastRow);
}

std::shared_ptr<plat::ui::Label> ProfileInfoTableViewCell::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    Rect frame, const std::string& text, Font font, TextAlignment alignment, Color color) {
    return makeClearLabel(frame, text, alignment, color, font);
}

}  // namespace tovan
