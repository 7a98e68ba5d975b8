/*
 * Builds one input line of a card form in a single factory call, placing name, input field and
 * hint image side by side from the given frame, with the field name alone deciding which of the
 * two kinds of line it becomes.
 */
#include "onboarding/CardDetailsTableViewCell.h"

#include "platform/graphics/Image.h"

namespace tovan {

using plat::ui::Font;
using plat::ui::Rect;

CardDetailsTableViewCell::CardDetailsTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<CardDetailsTableViewCell> CardDetailsTableViewCell::initWithStyleReuseIdentifierWithFrameWithFieldNameWithCardType(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, Rect frame, const std::string& fieldName,
    const std::string&) {
    auto cell = std::make_shared<CardDetailsTableViewCell>(style, reuseIdentifier);
    cell->frame = frame;
    const double x = frame.origin.x, w = frame.size.width, h = frame.size.height;
    const auto light = Font::fontWithNameSize("FedraSansAltPro-Light", 14);

    auto name = cell->textLabel();
    name->frame = Rect{x + 20, 2, 80, h - 10};
    name->font = light;
    name->setText(fieldName);
    name->userInteractionEnabled = false;
    if (cell->backgroundView) cell->backgroundView->userInteractionEnabled = false;

    // The field begins where the name's 80 points end and takes half the width. With x 0 and w 320
    // it spans 100 to 260, exactly up to the hint image; wider cells leave a gap between them.
    auto field = std::make_shared<UITextFieldDiabledCP>(Rect{x + 20 + 80, 2, w / 3 * 1.5, h - 10});
    field->placeholder = "Enter Number";
    field->backgroundColor = plat::ui::Color::clearColor();
    field->textAlignment = plat::ui::TextAlignment::Right;
    field->textColor = plat::ui::Color::rgb255(41, 133, 141);
    field->font = light;
    field->autocorrectionType = plat::ui::TextAutocorrectionType::No;
    // The match is exact and case-sensitive: any name other than "Number" gives the security code
    // line, with its tag and image.
    const bool number = fieldName == "Number";
    field->tag = number ? 1 : 2;
    cell->txtFieldNumber = field;
    cell->addSubview(field);

    auto hint = std::make_shared<plat::ui::ImageView>(Rect{w - 60, 2, 60, h - 10});
    hint->imageName = number ? "CardTypeImage_VISA.png" : "CVC_Image.png";
    hint->image = plat::Image::imageNamed(hint->imageName);
    cell->hintImageView = hint;
    cell->addSubview(hint);
    return cell;
}

}  // namespace tovan
