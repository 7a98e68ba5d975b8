/*
 * Builds a form row in code: the factory makes the cell, sizes the field, its title and the image
 * from the given width and height, and leaves them in the cell's public members for the owner to
 * fill.
 */
#include "onboarding/TextFieldCustomCell.h"

#include "platform/ui/Font.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

TextFieldCustomCell::TextFieldCustomCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

TextFieldCustomCell::~TextFieldCustomCell() {
    // A cell made through the constructor alone has no field, hence the check.
    if (txtInputFields) txtInputFields->removeFromSuperview();
}

std::shared_ptr<TextFieldCustomCell> TextFieldCustomCell::initWithStyleReuseIdentifierWithWidthWithHeight(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height) {
    auto cell = std::make_shared<TextFieldCustomCell>(style, reuseIdentifier);
    const double w = width, h = height;
    cell->frame = Rect{0, 0, w, h};

    // At a width of 320 the field is 300 wide and spans 15 to 315; the title gets 320 * 0.5 - 40 =
    // 120 of that, and the typed text begins after it.
    auto field = std::make_shared<UITextFieldDiabledCP>(Rect{15, 0, w - 20, h});
    field->backgroundColor = Color::clearColor();
    field->textAlignment = plat::ui::TextAlignment::Left;
    field->textColor = Color::blackColor();
    field->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    field->keyboardType = plat::ui::KeyboardType::EmailAddress;
    field->autocorrectionType = plat::ui::TextAutocorrectionType::No;

    auto title = std::make_shared<plat::ui::Label>(Rect{15, 0, w * 0.5 - 40, h});
    title->backgroundColor = Color::clearColor();
    title->textAlignment = plat::ui::TextAlignment::Left;
    title->font = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    field->leftView = title;
    field->leftViewMode = plat::ui::TextFieldViewMode::Always;

    auto image = std::make_shared<plat::ui::ImageView>(Rect{field->frame.size.width - 25, 15, 27, 15});

    cell->txtInputFields = field;
    cell->lblterm = title;
    cell->imgViewCard = image;
    cell->addSubview(field);
    // Added after the field, so it is drawn over the field's right end: 275 to 302 at a width of
    // 320.
    cell->addSubview(image);
    return cell;
}

}  // namespace tovan
