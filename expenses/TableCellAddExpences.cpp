/*
 * Lays out one row around a text field, in a form chosen by which texts the constructor gets. A
 * leftView puts a unit inside the field and asks for the number pad; a rightView puts a button
 * beside it, and without one the row becomes a description field. The frames are worked out once,
 * from the width and height passed in.
 */
#include "expenses/TableCellAddExpences.h"

#include "core/Localized.h"
#include "platform/ui/Font.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// The two texts are tested independently. btnSpiltEqually is made only for a non-empty rightView
// and otherwise stays null, so code using the cell must test it.
TableCellAddExpences::TableCellAddExpences(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                           float width, float height, const std::string& leftView,
                                           const std::string& rightView)
    : BaseTableViewCell(style, reuseIdentifier) {
    selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    const double w = width, h = height;
    txtFiledPrice = std::make_shared<UITextFieldDiabledCP>(Rect{14, 0, w - 20, h});
    txtFiledPrice->textColor = Color::blackColor();
    txtFiledPrice->textAlignment = plat::ui::TextAlignment::Left;
    txtFiledPrice->adjustsFontSizeToFitWidth = true;
    if (!leftView.empty()) {
        txtFiledPrice->keyboardType = plat::ui::KeyboardType::NumberPad;
        auto unit = std::make_shared<plat::ui::Label>(Rect{0, 0, 30, h});
        unit->setText(leftView);
        unit->textAlignment = plat::ui::TextAlignment::Right;
        unit->font = Font::fontWithNameSize("FedraSansStd-Medium", 17);
        txtFiledPrice->leftView = unit;
        txtFiledPrice->leftViewMode = plat::ui::TextFieldViewMode::Always;
    }
    if (!rightView.empty()) {
        // Beside the field rather than inside it, so that it takes its own taps.
        btnSpiltEqually = std::make_shared<plat::ui::Button>(Rect{w - 150, 0, 140, h});
        btnSpiltEqually->setTitleForState(L("SPLIT_TYPE_TEXT") + " " + rightView, plat::ui::ControlState::Normal);
        btnSpiltEqually->setTitleColorForState(Color::rgb255(12, 96, 95), plat::ui::ControlState::Normal);
        btnSpiltEqually->accessibilityIdentifier = "splitType";
        // Leaves room for the button: at a width of 320 the field runs from 14 to 164 and the
        // button from 170 to 310.
        txtFiledPrice->frame = Rect{14, 0, w - 170, h};
        addSubview(btnSpiltEqually);
    } else {
        txtFiledPrice->frame = Rect{14, 0, w - 20, h};
        txtFiledPrice->clearButtonMode = plat::ui::TextFieldViewMode::WhileEditing;
        txtFiledPrice->setReadablePlaceholder(L("ADD_DESCRIPTION_TEXT"));
        auto line = std::make_shared<plat::ui::View>(Rect{0, h - 0.5, w, 0.5});
        line->backgroundColor = Color::rgb255(205, 205, 205);
        addSubview(line);
    }
    addSubview(txtFiledPrice);
}

}  // namespace tovan
