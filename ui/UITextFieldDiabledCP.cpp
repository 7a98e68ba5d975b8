#include "ui/UITextFieldDiabledCP.h"
#include "ui/ReadableGrey.h"

namespace tovan {

UITextFieldDiabledCP::UITextFieldDiabledCP() : UITextFieldDiabledCP(plat::ui::Rect{}) {}

UITextFieldDiabledCP::UITextFieldDiabledCP(plat::ui::Rect frame) : TextField(frame) {
    tintColor = caretColor();
    allowsEditMenuActions = false;
}

void UITextFieldDiabledCP::setReadablePlaceholder(const std::string& hint) {
    placeholder = hint;
    attributedPlaceholder = plat::ui::AttributedString::inColor(hint, readableGrey());
}

bool UITextFieldDiabledCP::canPerformActionWithSender(const std::string&, const void*) const { return false; }

const void* UITextFieldDiabledCP::targetForActionWithSender(const std::string& action, const void*) const {
    if (action == "paste:") return nullptr;
    return this;
}

void UITextFieldDiabledCP::deleteBackward() {
    const bool wasEmpty = text().empty();
    auto keepAlive = weak_from_this().lock();
    TextField::deleteBackward();
    if (!wasEmpty) return;
    if (auto* answers = delegate.as<plat::ui::TextFieldShouldChangeCharacters>())
        answers->textFieldShouldChangeCharactersInRangeReplacementString(*this, plat::ui::Range{0, 0}, "");
}

plat::ui::Rect UITextFieldDiabledCP::clearButtonRectForBounds(plat::ui::Rect bounds) const {
    const double side = 19;
    const plat::ui::Rect platform{bounds.size.width - side - 5, (bounds.size.height - side) / 2, side, side};
    return platform.offsetBy(7, 0);
}

}  // namespace tovan
