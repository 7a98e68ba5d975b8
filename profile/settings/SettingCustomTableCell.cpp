/*
 * Builds a settings row in code and keeps its detail text clear of the switch. The constructor
 * creates the labels, the switch and a clear button, and places them from the width and height it
 * is given; layoutSubviews later recomputes only the detail label's frame from the cell's current
 * size. The switch and the button start hidden, so a row that needs them has to show them after
 * construction.
 */
#include "profile/settings/SettingCustomTableCell.h"

#include "platform/ui/ImageView.h"
#include "ui/BaseTableViewCell.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

SettingCustomTableCell::SettingCustomTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                               double width, double height, bool isLastRow)
    : TableViewCell(style, reuseIdentifier) {
    frame = Rect{0, 0, width, height};
    lblInfo = createLableWithTextWithFontWithTextAlignmentWithTextColor({15, 0, width / 2, height}, "",
                                                                       Font::fontWithNameSize("FedraSansStd-Medium", 15),
                                                                       plat::ui::TextAlignment::Left, Color::blackColor());
    lblInfo->adjustsFontSizeToFitWidth = true;
    lblInfoDetail = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {width / 2, 0, width / 2 - 40, height}, "", Font::fontWithNameSize("FedraSansAltPro-Book", 14),
        plat::ui::TextAlignment::Right, Color::grayColor());
    switchStaus = std::make_shared<plat::ui::Switch>();
    // Centred vertically and held to the right edge: in a cell of 320 by 45 the switch's frame
    // starts at x 250 and y 2.5 and ends at x 310.
    switchStaus->frame = Rect{width - 70, (height - 40) / 2, 60, 40};
    switchStaus->onTintColor = Color::rgb255(0, 114, 114);
    switchStaus->hidden = true;
    // The button takes the switch's frame and is added after it, so once shown it lies on top of
    // the switch and receives the touches there.
    touchDisableButton = std::make_shared<plat::ui::Button>(switchStaus->frame);
    touchDisableButton->backgroundColor = Color::clearColor();
    touchDisableButton->hidden = true;
    contentView->addSubview(lblInfo);
    contentView->addSubview(lblInfoDetail);
    contentView->addSubview(switchStaus);
    contentView->addSubview(touchDisableButton);
    if (isLastRow) {
        auto separator = std::make_shared<plat::ui::ImageView>(Rect{0, height - 1, width, 1});
        ViewHelpers::showImageNamed(*separator, "Separator");
        separator->tag = kSeparatorTag;
        // Added to the cell itself and not to contentView, so it is a sibling of the row's
        // content.
        addSubview(separator);
    }
}

std::shared_ptr<SettingCustomTableCell>
SettingCustomTableCell::initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height,
    bool isLastRow) {
    return std::make_shared<SettingCustomTableCell>(style, reuseIdentifier, width, height, isLastRow);
}

std::shared_ptr<plat::ui::Label> SettingCustomTableCell::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    Rect frame, const std::string& text, Font font, plat::ui::TextAlignment alignment, Color color) {
    return makeClearLabel(frame, text, alignment, color, font);
}

void SettingCustomTableCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The detail ends where the switch's room begins.
    const double width = frame.size.width;
    // At a width of 320 this is 320 - 49 - 10 - 15 = 246, so the detail runs from 160 to 246, 86
    // points wide, and stops 4 points before the switch at 250. Below a width of 148 the
    // difference turns negative and the maximum makes the label zero wide.
    const double right = width - switchWidthConstraint - cellDetailsLabelTrainlingConstraint - 15;
    lblInfoDetail->frame = Rect{width / 2, 0, std::max(0.0, right - width / 2), frame.size.height};
}

}  // namespace tovan
